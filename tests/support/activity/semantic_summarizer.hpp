#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "tessaryn/activity/evidence/excerpt_selection.hpp"
#include "tessaryn/activity/evidence/retained_overview.hpp"
#include "tessaryn/activity/evidence/semantic_selection.hpp"
#include "tessaryn/activity/evidence/semantic_selection_plan.hpp"
#include "tessaryn/activity/records/summary.hpp"
#include "tessaryn/activity/records/summary_request.hpp"
#include "tessaryn/activity/summary/summary_prompt.hpp"
#include "tessaryn/foundation/core/clock.hpp"

namespace tessaryn::testing {

/// Answers a batch request the way the on-device summariser does, with a rule in place of the
/// model's repeat comparison: it ranks the excerpts that the batch's prompt offers, asks the
/// comparison only about pairs the rules cannot settle, and builds the summary from the selected
/// source wording itself.
class SemanticSummarizer {
 public:
  explicit SemanticSummarizer(const Clock& clock) : clock_(clock) {}

  /// The repeat comparison: two excerpts that share four content words say the same, unless the
  /// second is the longer.
  static ActivitySemanticComparison compare(const ActivityExcerptCandidate& first,
                                            const ActivityExcerptCandidate& second, std::stop_token) {
    const bool similar = ActivitySemanticSelection::sharedContentWordCount(first.detail.text, second.detail.text) >= 4;
    return {.firstID = first.id,
            .secondID = second.id,
            .redundant = similar,
            .secondMoreUseful = second.detail.text.size() > first.detail.text.size()};
  }

  ActivitySummary operator()(const ActivitySummaryRequest& request, std::stop_token stop) const {
    const auto& observations = request.segment.observations;
    const auto batch = ActivitySummaryRequest::make(request.segment, std::nullopt, std::nullopt, request.batchIndex,
                                                    request.batchCount);
    const auto prompt = ActivitySummaryPrompt::prompt(batch, characterLimit);
    const auto candidates = ActivityExcerptSelection::candidates(observations, prompt.text, 12, characterLimit);
    const auto plan = ActivitySemanticSelection::plan(
        candidates, request.earlierCandidates.value_or(std::vector<ActivityExcerptCandidate>{}), compare, stop);

    std::vector<ActivityExcerptCandidate> eligible;
    for (const auto& candidate : candidates) {
      if (std::find(plan.eligibleIDs.begin(), plan.eligibleIDs.end(), candidate.id) != plan.eligibleIDs.end()) {
        eligible.push_back(candidate);
      }
    }
    const auto selection = ActivityExcerptSelection::resolveSelection(plan.ids, eligible);
    std::vector<std::string> appNames;
    std::vector<std::string> highlights;
    bool partial = false;
    bool hasText = false;
    for (const auto& observation : observations) {
      appNames.push_back(observation.appName);
      partial = partial || observation.captureLimited.value_or(false) || observation.navigationHeavy.value_or(false);
      hasText = hasText || !observation.evidenceText().empty();
    }
    for (const auto& detail : selection.details) highlights.push_back(detail.text);
    std::string limitations =
        partial ? "Captured excerpts may omit context. Matching source wording does not establish real-world outcomes."
                : "";
    if (plan.comparisons >= 4)
      limitations += " Semantic duplicate checks reached their bound; some repetition may remain.";
    const std::int64_t unlinked = hasText && selection.details.empty() && plan.duplicateIDs.empty() ? 1 : 0;

    const auto details = ActivitySummaryDetails::make("", highlights, limitations, selection.details, std::nullopt,
                                                      unlinked, true, plan.rejected + selection.unresolved);
    ActivitySummaryProcessing processing;
    processing.batches = 1;
    processing.omittedCharacters = prompt.omittedCharacters;
    const std::string model =
        plan.comparisons == 0 ? "Source-ranked recall" : "Source-ranked recall with on-device semantic checks";
    return ActivitySummary::make(ActivityRetainedOverview::title(appNames),
                                 ActivityRetainedOverview::text(selection.details, appNames), "captured content", model,
                                 clock_.now(), details, processing);
  }

  static constexpr std::int64_t characterLimit = 3000;

 private:
  const Clock& clock_;
};

}  // namespace tessaryn::testing
