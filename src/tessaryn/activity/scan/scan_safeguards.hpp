#pragma once

#include <cstdint>

namespace tessaryn {

/// The budget a visible-text scan runs under. Not stored; callers may change any field.
struct ActivityScanSafeguards {
  std::int64_t maximumNodes = 50000;
  double seconds = 12.0;
  std::int64_t maximumEvidenceBytes = 16777216;   ///< 16 MiB.
  std::int64_t maximumResidentGrowth = 67108864;  ///< 64 MiB.
  std::int64_t childPageSize = 64;

  bool operator==(const ActivityScanSafeguards&) const = default;
};

}  // namespace tessaryn
