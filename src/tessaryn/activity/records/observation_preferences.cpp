// Belongs to observation.hpp: an observation cut down to what the preferences allow it to keep.

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "tessaryn/activity/records/observation.hpp"

namespace tessaryn {
namespace {

// An interaction belongs to the sample it was seen with; one this far from now belongs to another.
constexpr double interactionWindowSeconds = 60;

bool isSwitchedOn(ActivityCaptureMethod method, const ActivityPreferences& preferences) {
  switch (method) {
    case ActivityCaptureMethod::accessibility:
      return preferences.captureText;
    case ActivityCaptureMethod::localOCR:
    case ActivityCaptureMethod::windowMetadata:
      return preferences.captureOCR;
  }
  return false;
}

// Dropped blocks are not counted as omitted: the user withdrew them, nothing was cut.
void filterEvidence(ActivityTextEvidence& evidence, const ActivityPreferences& preferences, bool appAllowed) {
  std::erase_if(evidence.blocks, [&](const ActivityTextBlock& block) {
    return !appAllowed || !isSwitchedOn(block.source, preferences);
  });
  evidence.incomplete = evidence.incomplete || evidence.omittedBlocks > 0 || evidence.omittedCharacters > 0;
}

bool isFarFrom(Date timestamp, Date now) { return std::abs(timestamp - now) >= interactionWindowSeconds; }

struct InputRules {
  const ActivityPreferences& preferences;
  bool inputAllowed;

  /// Whether the interaction stays; a clipboard interaction may stay without its payload.
  bool keep(ActivityInteraction& interaction) const {
    using Kind = ActivityInteraction::Kind;
    switch (interaction.kind) {
      case Kind::clipboardCopy:
      case Kind::clipboardPaste:
        if (!preferences.captureClipboard || !inputAllowed) interaction.payload.reset();
        return preferences.captureClipboard || preferences.captureInteractions;
      case Kind::draft:
        return preferences.captureEditableText && inputAllowed;
      default:
        return preferences.captureInteractions;
    }
  }
};

void filterInteractions(std::vector<ActivityInteraction>& interactions, const InputRules& rules, Date now) {
  std::vector<ActivityInteraction> kept;
  for (ActivityInteraction& interaction : interactions) {
    if (!isFarFrom(interaction.timestamp, now) && rules.keep(interaction)) kept.push_back(std::move(interaction));
  }
  interactions = std::move(kept);
}

}  // namespace

void ActivityObservation::applyPreferences(const ActivityPreferences& preferences, Date now) {
  const bool appAllowed = preferences.allowsCapture(bundleID);
  if (!appAllowed) sourceReferences.reset();
  if (textEvidence) {
    filterEvidence(*textEvidence, preferences, appAllowed);
    text =
        ActivityTextBlock::relevantText(ActivityCaptureLimits::maximumObservationTextCharacters, textEvidence->blocks);
  }
  if (interactions) {
    filterInteractions(*interactions, InputRules{preferences, preferences.allowsInputCapture(bundleID)}, now);
  }
}

}  // namespace tessaryn
