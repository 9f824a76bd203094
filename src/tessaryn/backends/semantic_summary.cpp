// Belongs to local_summarizer.hpp: the summary of a segment from the excerpts that the model selects.

#include <algorithm>
#include <string>
#include <vector>

#include "tessaryn/activity/blocks/text_block.hpp"
#include "tessaryn/activity/evidence/excerpt_selection.hpp"
#include "tessaryn/activity/evidence/retained_overview.hpp"
#include "tessaryn/activity/evidence/semantic_selection.hpp"
#include "tessaryn/activity/records/summary_details.hpp"
#include "tessaryn/activity/records/summary_processing.hpp"
#include "tessaryn/activity/summary/summary_prompt.hpp"
#include "tessaryn/backends/local_summarizer.hpp"
#include "tessaryn/backends/on_device_model.hpp"

namespace tessaryn::ActivityLocalSummarizer {
namespace {

constexpr std::size_t candidateLimit = 12;
/// From this many comparisons on, the plan may have stopped before every pair was checked.
constexpr std::int64_t boundedComparisons = 4;

constexpr std::string_view category = "captured content";
constexpr std::string_view limitedCaptureSentence =
    "Captured excerpts may omit context. Matching source wording does not establish real-world outcomes.";
constexpr std::string_view comparisonBoundSentence =
    " Semantic duplicate checks reached their bound; some repetition may remain.";

std::vector<ActivityExcerptCandidate> eligibleCandidates(const std::vector<ActivityExcerptCandidate>& candidates,
                                                         const ActivitySemanticSelectionPlan& plan) {
  std::vector<ActivityExcerptCandidate> eligible;
  for (const auto& candidate : candidates) {
    if (std::find(plan.eligibleIDs.begin(), plan.eligibleIDs.end(), candidate.id) != plan.eligibleIDs.end()) {
      eligible.push_back(candidate);
    }
  }
  return eligible;
}

std::vector<std::string> appNames(const ActivitySegment& segment) {
  std::vector<std::string> names;
  names.reserve(segment.observations.size());
  for (const auto& observation : segment.observations) names.push_back(observation.appName);
  return names;
}

// The bound sentence keeps its leading space even when nothing comes before it.
std::string limitations(const ActivitySegment& segment, const ActivitySemanticSelectionPlan& plan) {
  const bool limited =
      std::any_of(segment.observations.begin(), segment.observations.end(), [](const auto& observation) {
        return observation.captureLimited.value_or(false) || observation.navigationHeavy.value_or(false);
      });
  std::string text = limited ? std::string(limitedCaptureSentence) : std::string();
  if (plan.comparisons >= boundedComparisons) text += comparisonBoundSentence;
  return text;
}

// A batch with text that yielded no detail, and not because its details repeat earlier ones.
std::int64_t unlinkedBatches(const ActivitySegment& segment, const ActivityExcerptSelection::Resolution& selected,
                             const ActivitySemanticSelectionPlan& plan) {
  const bool anyText = std::any_of(segment.observations.begin(), segment.observations.end(), hasText);
  return anyText && selected.details.empty() && plan.duplicateIDs.empty() ? 1 : 0;
}

ActivitySummaryProcessing processingRecord(std::int64_t omittedCharacters) {
  ActivitySummaryProcessing processing;
  processing.batches = 1;
  processing.omittedCharacters = omittedCharacters;
  return processing;
}

}  // namespace

bool hasText(const ActivityObservation& observation) {
  if (observation.textEvidence) return !ActivityTextBlock::joinedText(observation.textEvidence->blocks).empty();
  return !observation.text.empty();
}

ActivitySemanticSelectionPlan selectionPlan(LanguageModel& model,
                                            const std::vector<ActivityExcerptCandidate>& candidates,
                                            const std::vector<ActivityExcerptCandidate>& earlier,
                                            const std::stop_token& stop) {
  const auto compare = [&model](const ActivityExcerptCandidate& first, const ActivityExcerptCandidate& second,
                                const std::stop_token& callStop) {
    return compareExcerpts(model, first, second, callStop);
  };
  return ActivitySemanticSelection::plan(candidates, earlier, compare, stop);
}

std::vector<std::string> selectExcerpts(LanguageModel& model, const std::vector<ActivityExcerptCandidate>& candidates,
                                        const std::stop_token& stop) {
  return selectionPlan(model, candidates, {}, stop).ids;
}

ActivitySummary semanticSummary(LanguageModel& model, const ActivitySummaryRequest& request,
                                std::int64_t characterLimit, const std::stop_token& stop, const Clock& clock) {
  // The model road reads only the batch itself: no prior context and no summary of earlier batches.
  const auto batch =
      ActivitySummaryRequest::make(request.segment, std::nullopt, std::nullopt, request.batchIndex, request.batchCount);
  const ActivitySegment& segment = request.segment;
  const auto prompt = ActivitySummaryPrompt::prompt(batch, characterLimit);
  const auto candidates =
      ActivityExcerptSelection::candidates(segment.observations, prompt.text, candidateLimit, characterLimit);
  const auto plan = selectionPlan(model, candidates,
                                  request.earlierCandidates.value_or(std::vector<ActivityExcerptCandidate>{}), stop);
  const auto selected = ActivityExcerptSelection::resolveSelection(plan.ids, eligibleCandidates(candidates, plan));

  const auto names = appNames(segment);
  std::vector<std::string> highlights;
  highlights.reserve(selected.details.size());
  for (const auto& detail : selected.details) highlights.push_back(detail.text);
  const auto details =
      ActivitySummaryDetails::make("", highlights, limitations(segment, plan), selected.details, std::nullopt,
                                   unlinkedBatches(segment, selected, plan), true, plan.rejected + selected.unresolved);
  return ActivitySummary::make(ActivityRetainedOverview::title(names),
                               ActivityRetainedOverview::text(selected.details, names), category,
                               std::string(plan.comparisons == 0 ? rankedModel : checkedModel), clock.now(), details,
                               processingRecord(prompt.omittedCharacters));
}

}  // namespace tessaryn::ActivityLocalSummarizer
