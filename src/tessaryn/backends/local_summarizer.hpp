#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

#include "tessaryn/activity/blocks/excerpt_candidate.hpp"
#include "tessaryn/activity/diary/diary_request.hpp"
#include "tessaryn/activity/diary/diary_response.hpp"
#include "tessaryn/activity/evidence/semantic_selection_plan.hpp"
#include "tessaryn/activity/records/segment.hpp"
#include "tessaryn/activity/records/summary.hpp"
#include "tessaryn/activity/records/summary_request.hpp"
#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/platform/language_model/language_model.hpp"

/// The summaries of single activity segments, made on this machine. A segment with nothing to read
/// is summarised by rules; one with text or typed input is summarised from its own captured wording,
/// with the on-device model asked only whether two excerpts repeat each other. Nothing is kept
/// between calls.
namespace tessaryn::ActivityLocalSummarizer {

inline constexpr std::string_view interactionModel = "Local interaction evidence (no model)";
inline constexpr std::string_view rankedModel = "Source-ranked recall";
inline constexpr std::string_view checkedModel = "Source-ranked recall with Apple on-device semantic checks";

inline constexpr std::int64_t firstCharacterLimit = 3000;
/// The limit of the one more run after a prompt that did not fit.
inline constexpr std::int64_t shorterCharacterLimit = 2000;

/// The summary of one batch. Throws `ActivityProcessingFailure`: noEvidence for a segment whose
/// raw content expired or that has no observations; modelUnavailable when the segment has text or
/// input but the model is not available; otherwise the code of a failed summary run. A run that
/// failed as contextLimit is tried once more at 2000 characters, one that failed as
/// invalidResponse once more at 3000; the second failure is final. `Cancelled` is not mapped: it
/// ends the run as helperFailed.
ActivitySummary summarize(LanguageModel& model, const ActivitySummaryRequest& request, const std::stop_token& stop,
                          const Clock& clock = systemClock());

/// The same for a whole segment as batch 1 of 1.
ActivitySummary summarize(LanguageModel& model, const ActivitySegment& segment, const std::stop_token& stop,
                          const Clock& clock = systemClock());

/// The summary built from the batch's selected source wording, with its observations shown at
/// most `characterLimit` characters. Errors of the comparisons pass unchanged.
ActivitySummary semanticSummary(LanguageModel& model, const ActivitySummaryRequest& request,
                                std::int64_t characterLimit, const std::stop_token& stop,
                                const Clock& clock = systemClock());

/// The selection of the candidates, against the earlier ones, with the model as the comparison.
ActivitySemanticSelectionPlan selectionPlan(LanguageModel& model,
                                            const std::vector<ActivityExcerptCandidate>& candidates,
                                            const std::vector<ActivityExcerptCandidate>& earlier,
                                            const std::stop_token& stop);

/// The IDs of the same plan with no earlier candidates.
std::vector<std::string> selectExcerpts(LanguageModel& model, const std::vector<ActivityExcerptCandidate>& candidates,
                                        const std::stop_token& stop);

inline constexpr std::string_view onDeviceNarrativeModel = "Apple on-device narrative · model-reviewed support";

/// The diary or memory of one request, from the back end its narrative settings choose: without
/// settings or with provider "apple", the narrative of the on-device model with model-reviewed
/// support; with "ollama", the memory of the local model server; with a subscription provider, the
/// memory of its command-line agent. Throws `ActivityProcessingFailure` modelUnavailable for
/// settings that fail their check, or for the on-device road without an available model, and
/// subscriptionUnavailable when the agent back end refuses the settings; the failures of the
/// syntheses and back ends pass unchanged.
ActivityDiaryResponse summarizeDiary(LanguageModel& model, const ActivityDiaryRequest& request,
                                     const std::stop_token& stop);

/// Whether an observation holds text a model must read: its joined evidence blocks, or its plain
/// text when it has no evidence, are not empty.
bool hasText(const ActivityObservation& observation);

}  // namespace tessaryn::ActivityLocalSummarizer
