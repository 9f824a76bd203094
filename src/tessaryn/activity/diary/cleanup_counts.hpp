#pragma once

#include <cstdint>

namespace tessaryn {

/// What one cleanup run of the activity history removed, or held back. Not stored.
struct ActivityCleanupCounts {
  std::int64_t rawCaptures = 0;
  std::int64_t inputPayloadPeriods = 0;
  std::int64_t detailedPeriods = 0;
  std::int64_t dailySummaries = 0;
  std::int64_t heldForCoverage = 0;

  bool operator==(const ActivityCleanupCounts&) const = default;
};

}  // namespace tessaryn
