#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/blocks/excerpt_candidate.hpp"
#include "tessaryn/activity/records/prior_context.hpp"
#include "tessaryn/activity/records/segment.hpp"

namespace tessaryn {

/// One batch request to the summariser: the request line of "summarize".
struct ActivitySummaryRequest {
  ActivitySegment segment;  ///< The observations of this batch, as a segment.
  std::optional<ActivityPriorContext> priorContext;
  /// Overview of the batches of the same segment already summarised.
  std::optional<std::string> earlierBatchSummary;
  std::int64_t batchIndex = 1;  ///< 1-based.
  std::int64_t batchCount = 1;
  std::optional<std::vector<ActivityExcerptCandidate>> earlierCandidates;

  static constexpr std::int64_t maximumEarlierBatchSummaryCharacters = 1600;

  /// A request with the earlier-batch summary cut to its first 1600 characters and no earlier
  /// candidates. Decoding neither cuts nor checks the batch numbers.
  static ActivitySummaryRequest make(ActivitySegment segment, std::optional<ActivityPriorContext> priorContext,
                                     std::optional<std::string> earlierBatchSummary, std::int64_t batchIndex,
                                     std::int64_t batchCount);
};
BOOST_DESCRIBE_STRUCT(ActivitySummaryRequest, (),
                      (segment, priorContext, earlierBatchSummary, batchIndex, batchCount, earlierCandidates))

}  // namespace tessaryn
