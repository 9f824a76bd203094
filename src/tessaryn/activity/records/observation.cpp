#include "tessaryn/activity/records/observation.hpp"

#include <algorithm>
#include <utility>

#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

// Drafts and clipboard contents are the user's own input and are kept for an hour only.
constexpr double inputRetentionSeconds = 3600;
// Versions before this one produced no coverage classification.
constexpr std::int64_t firstClassifiedPipelineVersion = 2;

bool isInputInteraction(ActivityInteraction::Kind kind) {
  using Kind = ActivityInteraction::Kind;
  return kind == Kind::draft || kind == Kind::clipboardCopy || kind == Kind::clipboardPaste;
}

bool exceeds(const std::optional<std::string>& text, std::int64_t limit) {
  return text && hasMoreCharactersThan(*text, static_cast<std::size_t>(limit));
}

bool exceeds(const std::string& text, std::int64_t limit) {
  return hasMoreCharactersThan(text, static_cast<std::size_t>(limit));
}

bool interactionWithinLimits(const ActivityInteraction& interaction) {
  return !exceeds(interaction.target, ActivityInteraction::maximumTargetCharacters) &&
         !exceeds(interaction.payload, ActivityInteraction::maximumPayloadCharacters) &&
         !exceeds(interaction.before, ActivityInteraction::maximumStateCharacters) &&
         !exceeds(interaction.after, ActivityInteraction::maximumStateCharacters);
}

std::string joined(const std::vector<std::string>& parts, char separator) {
  std::string text;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    if (index > 0) text += separator;
    text += parts[index];
  }
  return text;
}

}  // namespace

ActivityObservation ActivityObservation::make(const Uuid& id, Date timestamp, std::string bundleID,
                                              std::string_view appName, std::string_view windowTitle,
                                              std::string_view text, const Coverage& coverage) {
  ActivityObservation observation;
  observation.id = id;
  observation.timestamp = timestamp;
  observation.bundleID = std::move(bundleID);
  observation.appName = characterPrefix(appName, maximumAppNameCharacters);
  observation.windowTitle = characterPrefix(windowTitle, maximumWindowTitleCharacters);
  observation.text = characterPrefix(text, ActivityCaptureLimits::maximumObservationTextCharacters);
  observation.captureMethod = coverage.captureMethod;
  observation.mainTextCharacters = coverage.mainTextCharacters;
  observation.navigationTextCharacters = coverage.navigationTextCharacters;
  observation.captureLimited = coverage.captureLimited;
  observation.substantiveTextCharacters = coverage.substantiveTextCharacters;
  observation.navigationHeavy = coverage.navigationHeavy;
  observation.visibleRangeUnavailable = coverage.visibleRangeUnavailable;
  return observation;
}

std::string ActivityObservation::signature() const {
  std::string signature = bundleID + '\n' + windowTitle + '\n' + text;
  if (textEvidence) {
    std::vector<std::string> keys;
    for (const auto& block : textEvidence->blocks) keys.push_back(block.signatureKey());
    signature += '\n' + joined(keys, '\n');
  }
  signature += '\n';
  signature += joined(sourceReferenceIDs(), ',');
  if (interactions && !interactions->empty()) {
    std::vector<std::string> ids;
    for (const auto& interaction : *interactions) ids.push_back(interaction.id.text());
    signature += '\n' + joined(ids, ',');
  }
  return signature;
}

bool ActivityObservation::hasClassifiedCoverage() const {
  if (textEvidence || interactions || captureCause || windowID || sourceReferences) return true;
  return pipelineVersion && *pipelineVersion >= firstClassifiedPipelineVersion;
}

std::vector<std::string> ActivityObservation::sourceReferenceIDs() const {
  std::vector<std::string> ids;
  if (sourceReferences) {
    for (const auto& reference : *sourceReferences) ids.push_back(reference.id);
  }
  return ids;
}

void ActivityObservation::removeExpiredInputInteractions(Date now) {
  if (!interactions) return;
  std::erase_if(*interactions, [&](const ActivityInteraction& interaction) {
    return isInputInteraction(interaction.kind) && now - interaction.timestamp >= inputRetentionSeconds;
  });
}

void ActivityObservation::removeRawContent() {
  text.clear();
  windowTitle.clear();
  interactions.reset();
  windowID.reset();
  ocrDiagnostics.reset();
  textEvidence.reset();
  sourceReferences.reset();
  sourceReferencesLimited.reset();
  captureDiagnostics.reset();
}

bool ActivityObservation::interactionFieldsWithinLimits() const {
  if (interactions && static_cast<std::int64_t>(interactions->size()) > maximumInteractions) return false;
  if (exceeds(windowID, maximumWindowIDCharacters) || exceeds(interactionCoverage, maximumCoverageCharacters)) {
    return false;
  }
  return !interactions || std::all_of(interactions->begin(), interactions->end(), interactionWithinLimits);
}

std::string ActivityObservation::contentCoverageLine(std::int64_t mainCharacters) const {
  return "Main-content characters: " + std::to_string(mainCharacters) +
         "; navigation characters: " + std::to_string(navigationTextCharacters.value_or(0)) + "\n";
}

std::string ActivityObservation::bodyCoverageLine(std::int64_t substantiveCharacters) const {
  return "Body-like characters: " + std::to_string(substantiveCharacters) +
         "; navigation-heavy: " + (navigationHeavy.value_or(false) ? "yes" : "no") + "\n";
}

std::int64_t ActivityObservation::capturedCharacters() const {
  const auto own = static_cast<std::int64_t>(characterCount(text));
  if (!textEvidence) return own;
  return saturatingAdd(own, ActivityTextBlock::totalCharacters(textEvidence->blocks));
}

std::string ActivityObservation::evidenceText() const {
  return textEvidence ? ActivityTextBlock::joinedText(textEvidence->blocks) : text;
}

std::vector<std::string> appNamesOf(const std::vector<ActivityObservation>& observations) {
  std::vector<std::string> names;
  names.reserve(observations.size());
  for (const auto& observation : observations) names.push_back(observation.appName);
  return names;
}

}  // namespace tessaryn
