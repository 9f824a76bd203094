#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessaryn/activity/records/observation.hpp"

namespace tessaryn {

/// The batch plan of one segment summary. Not stored.
struct ActivitySummaryPlan {
  std::vector<std::vector<ActivityObservation>> batches;
  std::int64_t repeatedCharacters = 0;
  std::int64_t repeatedObservations = 0;
  std::int64_t submittedCharacters = 0;
  std::string key;                      ///< "activity-summary-v", the evidence version, "-" and a digest.
  std::vector<std::string> references;  ///< At most 24.
  std::int64_t referenceCount = 0;

  static constexpr std::size_t maximumReferences = 24;
};

}  // namespace tessaryn
