#include "tessaryn/activity/records/record_validation.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn::ActivityRecordValidation {
namespace {

using Error = ActivityRecordValidationError;

constexpr std::int64_t observationTextCharacters = ActivityCaptureLimits::maximumObservationTextCharacters;
constexpr std::int64_t appIDCharacters = 255;

bool isFinite(Date date) { return std::isfinite(date.secondsSince1970()); }

std::int64_t characters(std::string_view text) { return static_cast<std::int64_t>(characterCount(text)); }

std::int64_t charactersOrZero(const std::optional<std::string>& text) { return text ? characters(*text) : 0; }

template <class T>
const std::vector<T>& orEmpty(const std::optional<std::vector<T>>& list) {
  static const std::vector<T> empty;
  return list ? *list : empty;
}

template <class List>
std::int64_t entries(const std::optional<List>& list) {
  return list ? static_cast<std::int64_t>(list->size()) : 0;
}

void requireLimit(const std::string& field, std::int64_t actual, std::int64_t maximum) {
  if (actual > maximum) throw Error::limitExceeded(field, actual, maximum);
}

void requireFinite(Date date, const std::string& field) {
  if (!isFinite(date)) throw Error::nonFiniteTimestamp(field);
}

void require(bool holds, const std::string& field) {
  if (!holds) throw Error::invalidMetadata(field);
}

// --- The period ---

void requirePeriod(const ActivitySegment& segment) {
  requireFinite(segment.startedAt, "period start");
  requireFinite(segment.endedAt, "period end");
  if (segment.endedAt < segment.startedAt) throw Error::reversedPeriod();
}

bool carriesSources(const ActivitySegment& segment) {
  return std::any_of(segment.observations.begin(), segment.observations.end(), [](const auto& observation) {
    return observation.sourceReferences && !observation.sourceReferences->empty();
  });
}

// Source references name what was on screen at one time; a long period would attach them to work
// they did not belong to.
void requireShortSourceBearingPeriod(const ActivitySegment& segment) {
  const bool tooLong = segment.endedAt - segment.startedAt >= maximumSourceBearingPeriodSeconds;
  require(!(carriesSources(segment) && tooLong), "source-bearing period duration");
}

// --- Source reference lists ---

std::vector<ActivitySourceReference> observedReferences(const ActivitySegment& segment) {
  std::vector<ActivitySourceReference> references;
  for (const auto& observation : segment.observations) {
    const auto& own = orEmpty(observation.sourceReferences);
    references.insert(references.end(), own.begin(), own.end());
  }
  return references;
}

// The reference check's own configuration error passes through unchanged.
void requireValidReferences(const std::optional<std::vector<ActivitySourceReference>>& references) {
  if (references) ActivitySourceReference::validate(*references);
}

void requireValidSummaryReferences(const ActivitySegment& segment) {
  if (segment.summary) requireValidReferences(segment.summary->sourceReferences);
  if (segment.summaryProgress) requireValidReferences(segment.summaryProgress->summary.sourceReferences);
}

// --- Source catalogs ---

std::set<std::string> identityKeys(const std::optional<std::vector<ActivitySourceReference>>& references) {
  std::set<std::string> keys;
  if (references) {
    for (const auto& reference : *references) keys.insert(reference.identityKey());
  }
  return keys;
}

std::set<std::string> observedIdentityKeys(const ActivitySegment& segment) {
  std::set<std::string> keys;
  for (const auto& observation : segment.observations) keys.merge(identityKeys(observation.sourceReferences));
  return keys;
}

// While the raw observations are kept, a stored summary cites exactly the sources they show, and a
// checkpoint no source they lack.
void requireSourceCatalogs(const ActivitySegment& segment) {
  if (segment.rawExpired) return;
  const std::set<std::string> observed = observedIdentityKeys(segment);
  if (segment.summary) require(identityKeys(segment.summary->sourceReferences) == observed, "complete source catalog");
  if (segment.summaryProgress) {
    const auto checkpoint = identityKeys(segment.summaryProgress->summary.sourceReferences);
    require(std::includes(observed.begin(), observed.end(), checkpoint.begin(), checkpoint.end()),
            "checkpoint source catalog");
  }
}

// --- Summary contents ---

std::set<std::string> referenceIDs(const ActivitySummary& summary) {
  std::set<std::string> ids;
  if (summary.sourceReferences) {
    for (const auto& reference : *summary.sourceReferences) ids.insert(reference.id);
  }
  return ids;
}

template <class List>
bool allKnown(const List& names, const std::set<std::string>& known) {
  return std::all_of(names.begin(), names.end(), [&](const std::string& id) { return known.contains(id); });
}

template <class List>
bool allKnown(const std::optional<List>& names, const std::set<std::string>& known) {
  return !names || allKnown(*names, known);
}

bool namesOnlyItsOwnReferences(const ActivitySummaryDetails& details, const std::set<std::string>& known) {
  const auto& retained = orEmpty(details.retainedDetails);
  const auto& recall = orEmpty(details.recallEntries);
  const auto& contexts = orEmpty(details.workContext);
  return std::all_of(retained.begin(), retained.end(),
                     [&](const auto& detail) { return allKnown(detail.sourceReferenceIDs, known); }) &&
         std::all_of(recall.begin(), recall.end(),
                     [&](const auto& entry) { return allKnown(entry.sourceReferenceIDs, known); }) &&
         std::all_of(contexts.begin(), contexts.end(), [&](const auto& context) {
           return allKnown(context.sourceReferenceIDs, known) && allKnown(context.discoveryReferenceIDs, known);
         });
}

bool holdsValidWorkContexts(const std::vector<ActivityWorkContext>& contexts, const std::set<Uuid>& observationIDs) {
  if (contexts.size() > ActivityWorkContext::maximumPerSummary) return false;
  std::set<std::string> ids;
  for (const auto& context : contexts) {
    if (!context.isValid() || !ids.insert(context.id).second) return false;
    const bool citesOnlyThisSegment = std::all_of(context.observationIDs.begin(), context.observationIDs.end(),
                                                  [&](const Uuid& id) { return observationIDs.contains(id); });
    if (!citesOnlyThisSegment) return false;
  }
  return true;
}

void requireSummaryContents(const ActivitySummary& summary, const std::set<Uuid>& observationIDs) {
  if (!summary.details) return;
  require(namesOnlyItsOwnReferences(*summary.details, referenceIDs(summary)), "source references");
  if (summary.details->workContext) {
    require(holdsValidWorkContexts(*summary.details->workContext, observationIDs), "work context");
  }
}

// --- Observations ---

// A partitioned capture is stored as one part per segment, named by the capture it belongs to.
bool hasConsistentCapturePart(const ActivityObservation& observation, const ActivitySegment& segment) {
  if (!observation.capturePart) return true;
  const ActivityCapturePart& part = *observation.capturePart;
  if (!part.isValid()) return false;
  const bool standsAlone = segment.observations.size() == 1 && segment.id == observation.id;
  if (part.count != 1 && !standsAlone) return false;
  return part.index != 0 || part.captureID == observation.id;
}

bool hasOwnSourceIdentity(const ActivityObservation& observation) {
  if (!observation.sourceReferences) return true;
  return std::all_of(observation.sourceReferences->begin(), observation.sourceReferences->end(),
                     [&](const ActivitySourceReference& reference) {
                       const auto& ids = reference.observationIDs;
                       return reference.appID == observation.bundleID &&
                              std::find(ids.begin(), ids.end(), observation.id) != ids.end();
                     });
}

bool hasValidTextEvidence(const ActivityObservation& observation) {
  if (!observation.textEvidence) return true;
  const ActivityTextEvidence& evidence = *observation.textEvidence;
  return ActivityTextBlock::validate(evidence.blocks, evidence.omittedBlocks, evidence.omittedCharacters,
                                     evidence.incomplete);
}

void requireValidInteraction(const ActivityInteraction& interaction, const std::string& name) {
  requireFinite(interaction.timestamp, name);
  requireLimit(name + " target characters", characters(interaction.target),
               ActivityInteraction::maximumTargetCharacters);
  requireLimit(name + " payload characters", charactersOrZero(interaction.payload),
               ActivityInteraction::maximumPayloadCharacters);
  requireLimit(name + " before-state characters", charactersOrZero(interaction.before),
               ActivityInteraction::maximumStateCharacters);
  requireLimit(name + " after-state characters", charactersOrZero(interaction.after),
               ActivityInteraction::maximumStateCharacters);
}

void requireFieldLimits(const ActivityObservation& observation, const std::string& name) {
  using Observation = ActivityObservation;
  requireLimit(name + " text characters", characters(observation.text), observationTextCharacters);
  requireLimit(name + " app-name characters", characters(observation.appName), Observation::maximumAppNameCharacters);
  requireLimit(name + " window-title characters", characters(observation.windowTitle),
               Observation::maximumWindowTitleCharacters);
  requireLimit(name + " app-ID characters", characters(observation.bundleID), appIDCharacters);
  requireLimit(name + " window-ID characters", charactersOrZero(observation.windowID),
               Observation::maximumWindowIDCharacters);
  requireLimit(name + " coverage characters", charactersOrZero(observation.interactionCoverage),
               Observation::maximumCoverageCharacters);
  requireLimit(name + " interaction count", entries(observation.interactions), Observation::maximumInteractions);
}

void requireValidObservation(const ActivityObservation& observation, std::size_t number,
                             const ActivitySegment& segment) {
  const std::string name = "observation " + std::to_string(number);
  require(!observation.captureDiagnostics || observation.captureDiagnostics->isValid(), name + " scan diagnostics");
  require(hasConsistentCapturePart(observation, segment), name + " capture part");
  requireLimit(name + " source references", entries(observation.sourceReferences),
               ActivityObservation::maximumSourceReferences);
  require(hasOwnSourceIdentity(observation), name + " source identity");
  require(hasValidTextEvidence(observation), name + " text blocks");
  require(!observation.ocrDiagnostics || observation.ocrDiagnostics->isValid(), name + " OCR diagnostics");
  requireFinite(observation.timestamp, name);
  requireFieldLimits(observation, name);
  if (!observation.interactions) return;
  for (std::size_t index = 0; index < observation.interactions->size(); ++index) {
    requireValidInteraction((*observation.interactions)[index], name + " interaction " + std::to_string(index + 1));
  }
}

std::set<Uuid> observationIDsOf(const ActivitySegment& segment) {
  std::set<Uuid> ids;
  for (const auto& observation : segment.observations) ids.insert(observation.id);
  return ids;
}

}  // namespace

void validateEncodedBytes(std::int64_t count) { requireLimit("encoded record bytes", count, maximumEncodedBytes); }

void validate(const ActivitySegment& segment, std::optional<std::int64_t> encodedBytes) {
  if (segment.observations.empty()) throw Error::noObservations();
  requireLimit("observation count", static_cast<std::int64_t>(segment.observations.size()),
               ActivityCaptureLimits::maximumSegmentObservations);
  if (encodedBytes) validateEncodedBytes(*encodedBytes);
  requirePeriod(segment);
  requireShortSourceBearingPeriod(segment);
  ActivitySourceReference::validate(observedReferences(segment));
  requireSourceCatalogs(segment);
  requireValidSummaryReferences(segment);

  const std::set<Uuid> observationIDs = observationIDsOf(segment);
  if (segment.summary) requireSummaryContents(*segment.summary, observationIDs);
  if (segment.summaryProgress) requireSummaryContents(segment.summaryProgress->summary, observationIDs);

  for (std::size_t index = 0; index < segment.observations.size(); ++index) {
    requireValidObservation(segment.observations[index], index + 1, segment);
  }
}

}  // namespace tessaryn::ActivityRecordValidation
