#include "tessaryn/activity/recall/source_attribution.hpp"

#include <algorithm>
#include <set>

#include "tessaryn/activity/evidence/document_attribution.hpp"
#include "tessaryn/activity/evidence/retained_overview.hpp"
#include "tessaryn/activity/evidence/story.hpp"
#include "tessaryn/activity/evidence/work_contexts.hpp"
#include "tessaryn/activity/recall/recall_entries.hpp"
#include "tessaryn/activity/text/display_text.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"

namespace tessaryn::ActivitySourceAttribution {
namespace {

std::optional<std::vector<std::string>> presentUnlessEmpty(const std::vector<std::string>& ids) {
  if (ids.empty()) return std::nullopt;
  return ids;
}

bool hasText(const ActivityObservation& observation) {
  if (observation.textEvidence && !observation.textEvidence->blocks.empty()) return true;
  return !observation.evidenceText().empty();
}

bool mayReattribute(const std::vector<ActivityObservation>& observations, bool legacy) {
  return std::any_of(observations.begin(), observations.end(), [&](const ActivityObservation& observation) {
    return hasText(observation) || (legacy && ActivityDocumentContext::isConversationApp(observation.bundleID));
  });
}

std::vector<ActivityRetainedDetail> reattributed(std::vector<ActivityRetainedDetail> details,
                                                 const std::vector<ActivityObservation>& observations) {
  for (auto& detail : details) {
    const auto cited = citedObservations(observations, detail.sourceObservationIDs);
    const auto source = ActivityDocumentAttribution::source(detail.text, detail.sourceBlockIDs, cited);
    detail.sourceSubject = source.subject;
    detail.sourceDocumentID = source.documentID;
    detail.sourceReferenceIDs = presentUnlessEmpty(source.sourceReferenceIDs);
  }
  return details;
}

ActivityEvidenceBasis basisOfContentKind(std::string_view kind) {
  if (kind == ActivityRecall::Kind::draft) return ActivityEvidenceBasis::draft;
  if (kind == ActivityRecall::Kind::clipboard) return ActivityEvidenceBasis::clipboard;
  return ActivityEvidenceBasis::visibleMaterial;
}

void reattribute(ActivityRecallEntry& entry, const std::vector<ActivityObservation>& observations) {
  const auto cited = citedObservations(observations, entry.observationIDs);
  const auto source =
      ActivityDocumentAttribution::source(ActivityStory::statementText(entry.text), std::nullopt, cited);
  entry.subject = ActivityDisplayText::truncate(source.subject, ActivityRecall::maximumSubjectCharacters);
  entry.sourceWindowID = source.documentID;
  entry.sourceReferenceIDs = presentUnlessEmpty(source.sourceReferenceIDs);
}

bool anyClassifiedCoverage(const std::vector<ActivityObservation>& observations) {
  return std::any_of(observations.begin(), observations.end(),
                     [](const ActivityObservation& observation) { return observation.hasClassifiedCoverage(); });
}

ActivitySummary attributed(ActivitySummary summary, const std::vector<ActivityObservation>& observations) {
  if (summary.details && summary.details->attributionVersion == currentAttributionVersion) return summary;
  const bool legacy = !summary.details || !summary.details->attributionVersion;
  ActivitySummaryDetails details = summary.details.value_or(ActivitySummaryDetails::make("", {}, ""));
  const bool reattributing = mayReattribute(observations, legacy);

  if (reattributing && details.retainedDetails && !details.retainedDetails->empty()) {
    details.retainedDetails = reattributed(std::move(*details.retainedDetails), observations);
  }

  std::vector<ActivityRecallEntry> content;
  if (reattributing) {
    const auto fresh =
        ActivityRecall::entries(observations, details.retainedDetails.value_or(std::vector<ActivityRetainedDetail>{}));
    std::copy_if(fresh.begin(), fresh.end(), std::back_inserter(content),
                 [](const ActivityRecallEntry& entry) { return ActivityRecall::isContentKind(entry.kind); });
  }
  std::vector<ActivityRecallEntry> interactions;
  const auto existing = details.recallEntries.value_or(std::vector<ActivityRecallEntry>{});
  for (ActivityRecallEntry entry : existing) {
    if (!ActivityRecall::isContentKind(entry.kind)) {
      entry.evidenceBasis = ActivityEvidenceBasis::observedInteraction;
      interactions.push_back(std::move(entry));
      continue;
    }
    const bool known = std::any_of(content.begin(), content.end(),
                                   [&](const ActivityRecallEntry& taken) { return taken.text == entry.text; });
    if (known) continue;
    if (reattributing) reattribute(entry, observations);
    entry.evidenceBasis = basisOfContentKind(entry.kind);
    content.push_back(std::move(entry));
  }

  if (!existing.empty() || anyClassifiedCoverage(observations)) {
    const auto merged = ActivityRecall::mergeEntries(content, interactions);
    summary.text = ActivityRecall::contextText(merged);
    summary.title = merged.empty() ? ActivityRetainedOverview::title(appNamesOf(observations)) : merged.back().subject;
    details.context.clear();
    details.recallEntries = merged;
  }
  details.attributionVersion = currentAttributionVersion;
  summary.details = std::move(details);
  return summary;
}

}  // namespace

ActivitySummary summary(ActivitySummary summary, const std::vector<ActivityObservation>& observations) {
  ActivitySummary result = attributed(std::move(summary), observations);
  ActivitySummaryDetails details = result.details.value_or(ActivitySummaryDetails::make("", {}, ""));
  auto contexts = ActivityWorkContexts::contexts(observations);
  if (!contexts.empty()) details.workContext = std::move(contexts);
  details.workContextVersion = workContextVersion;
  result.details = std::move(details);
  return result;
}

}  // namespace tessaryn::ActivitySourceAttribution
