#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/records/prior_context.hpp"

namespace tessaryn {

/// The evidence version of summaries and summary plans built by this system. A stored summary or
/// progress of another version is not reused.
inline constexpr std::int64_t summaryEvidenceVersion = 19;

/// The counters of the batched run that made a summary.
struct ActivitySummaryProcessing {
  std::optional<std::int64_t> evidenceVersion;
  std::int64_t batches = 0;  ///< Model batches; 0 for a summary without a model.
  std::int64_t observations = 0;
  std::int64_t repeatedObservations = 0;
  std::int64_t repeatedCharacters = 0;
  std::int64_t submittedCharacters = 0;
  std::int64_t omittedCharacters = 0;
  bool modelInputReduced = false;
  std::optional<ActivityPriorContext> priorContext;
  std::optional<std::vector<std::string>> references;  ///< The plan's issue-key references, at most 24.
  std::optional<std::int64_t> referenceCount;          ///< References found before the cap.

  bool operator==(const ActivitySummaryProcessing&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivitySummaryProcessing, (),
                      (evidenceVersion, batches, observations, repeatedObservations, repeatedCharacters,
                       submittedCharacters, omittedCharacters, modelInputReduced, priorContext, references,
                       referenceCount))

}  // namespace tessaryn
