#pragma once

#include <cstdint>

namespace tessaryn {

/// Counters of a body of stored segments, for display. Not stored.
struct ActivitySummaryWorkload {
  std::int64_t records = 0;
  std::int64_t estimatedModelBatches = 0;
  std::int64_t lightweightRecords = 0;
  std::int64_t unindexedRecords = 0;

  bool operator==(const ActivitySummaryWorkload&) const = default;
};

}  // namespace tessaryn
