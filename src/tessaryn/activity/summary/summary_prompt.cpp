#include "tessaryn/activity/summary/summary_prompt.hpp"

#include <algorithm>

#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn::ActivitySummaryPrompt {

std::string timestampText(Date date) { return iso8601SecondsText(date).value_or("an unknown time"); }

ActivityPromptText prompt(const ActivitySummaryRequest& request, std::int64_t characterLimit) {
  std::string text = "Current segment, batch " + std::to_string(request.batchIndex) + " of " +
                     std::to_string(request.batchCount) +
                     ". Repeated text may be omitted from model input; full captures remain in the local evidence.\n";
  if (request.priorContext) {
    const ActivityPriorContext& context = *request.priorContext;
    text += "EARLIER RELATED PERIOD — derived background only, not evidence of actions in this segment (" +
            context.segmentID.text() + ", ending " + timestampText(context.endedAt) + "):\n" +
            std::string(characterPrefix(context.text, ActivityPriorContext::maximumTextCharacters)) + "\n";
  }
  if (request.earlierBatchSummary) {
    text +=
        "EARLIER BATCHES OF THIS SAME SEGMENT — derived overview and retained details. Keep their topics and "
        "uncertainty; do not treat them as current-batch source quotes:\n" +
        std::string(characterPrefix(*request.earlierBatchSummary,
                                    ActivitySummaryRequest::maximumEarlierBatchSummaryCharacters)) +
        "\n";
  }
  text += "CURRENT BATCH OBSERVATIONS — quoted source data:\n";
  const auto used = static_cast<std::int64_t>(characterCount(text));
  const std::int64_t budget =
      std::min(std::max<std::int64_t>(0, promptCharacters - used), std::max<std::int64_t>(0, characterLimit));
  ActivityPromptText observations = promptText(request.segment.observations, budget);
  text += observations.text;
  return {std::move(text), observations.omittedCharacters};
}

}  // namespace tessaryn::ActivitySummaryPrompt
