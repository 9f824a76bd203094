// Belongs to local_summarizer.hpp: a segment's summary, from its interactions alone or by a model, with retries.

#include <algorithm>
#include <exception>

#include "tessaryn/activity/recall/recall_entries.hpp"
#include "tessaryn/activity/records/attribution_summary.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/activity/records/summary_details.hpp"
#include "tessaryn/backends/generation_failure.hpp"
#include "tessaryn/backends/local_summarizer.hpp"
#include "tessaryn/backends/on_device_model.hpp"

namespace tessaryn::ActivityLocalSummarizer {
namespace {

using Code = ActivityProcessingFailure::Code;

constexpr std::string_view interactionLimitations = "Interaction evidence does not establish successful completion.";
constexpr std::string_view interactionCategory = "observed context";
constexpr std::string_view interactionTitle = "Observed interactions";

bool hasPayload(const ActivityObservation& observation) {
  if (!observation.interactions) return false;
  return std::any_of(observation.interactions->begin(), observation.interactions->end(),
                     [](const ActivityInteraction& interaction) { return interaction.payload.has_value(); });
}

// A present payload counts even when empty: something was typed or copied.
bool needsModel(const ActivitySegment& segment) {
  return std::any_of(
      segment.observations.begin(), segment.observations.end(),
      [](const ActivityObservation& observation) { return hasText(observation) || hasPayload(observation); });
}

ActivitySummary interactionSummary(const ActivitySegment& segment, const Clock& clock) {
  const auto entries = ActivityRecall::entries(segment.observations, {});
  auto details = ActivitySummaryDetails::make("", {}, interactionLimitations, std::vector<ActivityRetainedDetail>{});
  details.recallEntries = entries;
  const std::string title = entries.empty() ? std::string(interactionTitle) : entries.back().subject;
  return ActivitySummary::make(title, ActivityRecall::contextText(entries), interactionCategory,
                               std::string(interactionModel), clock.now(), details);
}

// The limit of the one more run that a failure earns, or nothing when it is final.
std::optional<std::int64_t> retryLimit(Code code) {
  if (code == Code::contextLimit) return shorterCharacterLimit;
  if (code == Code::invalidResponse) return firstCharacterLimit;
  return std::nullopt;
}

ActivitySummary modelSummary(LanguageModel& model, const ActivitySummaryRequest& request, const std::stop_token& stop,
                             const Clock& clock) {
  requireAvailable(model, stop);
  Code firstFailure = Code::helperFailed;
  try {
    return semanticSummary(model, request, firstCharacterLimit, stop, clock);
  } catch (...) {
    firstFailure = failure(std::current_exception());
  }
  const auto limit = retryLimit(firstFailure);
  if (!limit) throw ActivityProcessingFailure(firstFailure);
  try {
    return semanticSummary(model, request, *limit, stop, clock);
  } catch (...) {
    throw ActivityProcessingFailure(failure(std::current_exception()));
  }
}

}  // namespace

ActivitySummary summarize(LanguageModel& model, const ActivitySummaryRequest& request, const std::stop_token& stop,
                          const Clock& clock) {
  const ActivitySegment& segment = request.segment;
  if (segment.rawExpired || segment.observations.empty()) throw ActivityProcessingFailure(Code::noEvidence);
  if (!request.earlierBatchSummary) {
    if (auto attributed = ActivityAttributionSummary::summary(segment, clock)) return *std::move(attributed);
  }
  if (!needsModel(segment)) return interactionSummary(segment, clock);
  return modelSummary(model, request, stop, clock);
}

ActivitySummary summarize(LanguageModel& model, const ActivitySegment& segment, const std::stop_token& stop,
                          const Clock& clock) {
  return summarize(model, ActivitySummaryRequest::make(segment, std::nullopt, std::nullopt, 1, 1), stop, clock);
}

}  // namespace tessaryn::ActivityLocalSummarizer
