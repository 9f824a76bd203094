#include "tessaryn/activity/records/summary_request.hpp"

#include <utility>

#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {

ActivitySummaryRequest ActivitySummaryRequest::make(ActivitySegment segment,
                                                    std::optional<ActivityPriorContext> priorContext,
                                                    std::optional<std::string> earlierBatchSummary,
                                                    std::int64_t batchIndex, std::int64_t batchCount) {
  ActivitySummaryRequest request;
  request.segment = std::move(segment);
  request.priorContext = std::move(priorContext);
  if (earlierBatchSummary) {
    request.earlierBatchSummary =
        std::string(characterPrefix(*earlierBatchSummary, maximumEarlierBatchSummaryCharacters));
  }
  request.batchIndex = batchIndex;
  request.batchCount = batchCount;
  return request;
}

}  // namespace tessaryn
