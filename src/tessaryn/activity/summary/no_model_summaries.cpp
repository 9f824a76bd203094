#include "tessaryn/activity/summary/no_model_summaries.hpp"

#include <algorithm>

#include "tessaryn/activity/evidence/excerpt_selection.hpp"
#include "tessaryn/activity/evidence/interaction_line.hpp"
#include "tessaryn/activity/evidence/retained_overview.hpp"
#include "tessaryn/activity/evidence/semantic_selection.hpp"
#include "tessaryn/activity/recall/recall_entries.hpp"
#include "tessaryn/activity/records/attribution_summary.hpp"
#include "tessaryn/activity/records/summary_processing.hpp"
#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/activity/summary/summary_planning.hpp"
#include "tessaryn/activity/summary/summary_prompt.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn::ActivityNoModelSummaries {
namespace {

constexpr std::string_view continuityLimitations = "Observed evidence does not establish successful completion.";
constexpr std::string_view gestureLimitations = "Observed gestures do not establish successful outcomes.";
constexpr std::string_view interactionsTitle = "Observed interactions";
constexpr std::size_t shownHighlights = 4;

bool offersCandidates(const std::vector<ActivityObservation>& batch) {
  const auto trialSegment = ActivitySegment::make(Uuid::random(), batch);
  const auto trial = ActivitySummaryRequest::make(trialSegment, std::nullopt, std::nullopt, 1, 1);
  const auto prompt = ActivitySummaryPrompt::prompt(trial, trialCharacters);
  const auto candidates = ActivityExcerptSelection::candidates(batch, prompt.text, trialCandidates, trialCharacters);
  return !ActivitySemanticSelection::rankedCandidates(candidates).empty();
}

bool hasText(const ActivityObservation& observation) { return !observation.evidenceText().empty(); }

bool hasPayload(const ActivityObservation& observation) {
  if (!observation.interactions) return false;
  return std::any_of(observation.interactions->begin(), observation.interactions->end(),
                     [](const auto& interaction) { return interaction.payload.has_value(); });
}

ActivitySummaryProcessing attributionProcessing(const ActivitySegment& segment) {
  ActivitySummaryProcessing processing;
  processing.evidenceVersion = summaryEvidenceVersion;
  processing.observations = static_cast<std::int64_t>(segment.observations.size());
  return processing;
}

ActivitySummary interactionBurst(const ActivitySegment& segment, const Clock& clock) {
  const auto entries = ActivityRecall::entries(segment.observations, {});
  auto details = ActivitySummaryDetails::make("", {}, gestureLimitations, std::vector<ActivityRetainedDetail>{});
  details.attributionVersion = 1;
  details.recallEntries = entries;
  const std::string title = entries.empty() ? std::string(interactionsTitle) : entries.back().subject;
  auto summary =
      ActivitySummary::make(title, ActivityRecall::contextText(entries), category, std::string(interactionBurstModel),
                            clock.now(), details, attributionProcessing(segment));
  summary.sourceReferences = segment.mergedSourceReferences();
  const bool limited =
      std::any_of(segment.observations.begin(), segment.observations.end(),
                  [](const auto& observation) { return observation.sourceReferencesLimited.value_or(false); });
  if (limited) summary.sourceReferencesLimited = true;
  return summary;
}

bool hasContent(const ActivityObservation& observation) {
  if (observation.interactions && !observation.interactions->empty()) return true;
  if (observation.textEvidence && !observation.textEvidence->blocks.empty()) {
    const auto& blocks = observation.textEvidence->blocks;
    return std::any_of(blocks.begin(), blocks.end(), [](const auto& block) { return !block.fragment; });
  }
  return !observation.text.empty();
}

std::int64_t charactersOf(std::string_view text) { return static_cast<std::int64_t>(characterCount(text)); }

std::int64_t partsOf(const ActivityObservation& observation) {
  using ActivitySummaryPlanning::blockOverheadCharacters;
  using ActivitySummaryPlanning::partCharacters;
  if (!observation.textEvidence) {
    const std::int64_t characters = charactersOf(ActivityRecall::interactionLine(observation));
    return (characters + partCharacters - 1) / partCharacters;
  }
  std::int64_t parts = 0;
  std::int64_t running = 0;
  for (const auto& block : observation.textEvidence->blocks) {
    if (block.region == ActivityContentRegion::navigation || block.fragment) continue;
    const std::int64_t cost = charactersOf(block.text) + blockOverheadCharacters;
    if (running > 0 && running + cost > partCharacters) {
      parts += 1;
      running = 0;
    }
    running += cost;
  }
  return running > 0 ? parts + 1 : parts;
}

}  // namespace

bool needsModel(const ActivitySegment& segment, const ActivitySummaryPlan& plan) {
  const bool legacy =
      std::any_of(segment.observations.begin(), segment.observations.end(),
                  [](const ActivityObservation& observation) { return !observation.hasClassifiedCoverage(); });
  if (legacy) return true;
  return std::any_of(plan.batches.begin(), plan.batches.end(), offersCandidates);
}

ActivitySummary sourceOnlySummary(const ActivitySegment& segment, const ActivitySummaryPlan& plan,
                                  const std::vector<ActivityRecallEntry>& recentEntries, const Clock& clock) {
  auto content = ActivityRecall::contentEntries(segment.observations, recentEntries);
  if (content.size() > maximumContentDetails) content.resize(maximumContentDetails);
  const auto entries = ActivityRecall::markRepeats(
      ActivityRecall::mergeEntries(ActivityRecall::entries(segment.observations, content), {}), recentEntries);

  std::vector<std::string> highlights;
  for (std::size_t index = 0; index < content.size() && index < shownHighlights; ++index) {
    highlights.push_back(content[index].text);
  }
  auto details = ActivitySummaryDetails::make("", highlights, continuityLimitations, content);
  details.attributionVersion = 2;
  details.recallEntries = entries;

  ActivitySummaryProcessing processing;
  processing.evidenceVersion = summaryEvidenceVersion;
  processing.observations = static_cast<std::int64_t>(segment.observations.size());
  processing.repeatedObservations = plan.repeatedObservations;
  processing.repeatedCharacters = plan.repeatedCharacters;
  processing.references = plan.references;
  processing.referenceCount = plan.referenceCount;

  const std::string title =
      entries.empty() ? ActivityRetainedOverview::title(appNamesOf(segment.observations)) : entries.back().subject;
  return ActivitySummary::make(title, ActivityRecall::contextText(entries), category, std::string(continuityModel),
                               clock.now(), details, processing);
}

std::optional<ActivitySummary> lightweightSummary(const ActivitySegment& segment, const Clock& clock) {
  if (auto attributed = ActivityAttributionSummary::summary(segment, clock)) {
    attributed->processing = attributionProcessing(segment);
    return attributed;
  }
  const bool substantive =
      std::any_of(segment.observations.begin(), segment.observations.end(),
                  [](const auto& observation) { return hasText(observation) || hasPayload(observation); });
  if (substantive) return std::nullopt;
  return interactionBurst(segment, clock);
}

std::int64_t estimatedModelBatches(const ActivitySegment& segment) {
  if (!segment.rawExpired && std::none_of(segment.observations.begin(), segment.observations.end(), hasContent)) {
    return 0;
  }
  if (const auto& progress = segment.summaryProgress) {
    const std::optional<std::int64_t> planned = progress->plannedBatches;
    if (planned && progress->planKey.starts_with(ActivitySummaryPlanning::keyPrefix())) {
      return std::max<std::int64_t>(0, saturatingSubtract(*planned, progress->completedBatches));
    }
  }
  std::int64_t parts = 0;
  for (const auto& observation : segment.observations) parts = saturatingAdd(parts, partsOf(observation));
  return std::max<std::int64_t>(parts, 1);
}

}  // namespace tessaryn::ActivityNoModelSummaries
