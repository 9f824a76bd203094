#include "tessaryn/activity/records/observation_prompt.hpp"

#include <algorithm>

#include "tessaryn/activity/text/capture_excerpt.hpp"
#include "tessaryn/foundation/core/case_name.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn {
namespace {

constexpr std::size_t appNameCharacters = 40;
constexpr std::size_t windowTitleCharacters = 80;
constexpr std::size_t listedInteractions = 4;

constexpr std::string_view omissionMarker = "\n[… omitted …]\n";
constexpr std::int64_t omissionMarkerCharacters = 15;
// Below this much room for text a head and tail would say too little to be worth the marker.
constexpr std::int64_t leastShownCharacters = 40;

std::int64_t charactersOf(std::string_view text) { return static_cast<std::int64_t>(characterCount(text)); }

std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
  std::string text;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (index > 0) text += separator;
    text += lines[index];
  }
  return text;
}

std::string captureLimitedLine(const ActivityObservation& observation) {
  const char* answer = !observation.captureLimited ? "unknown" : *observation.captureLimited ? "yes" : "no";
  return std::string("Capture limited: ") + answer + "\n";
}

std::string interactionsLine(const std::vector<ActivityInteraction>& interactions) {
  std::vector<std::string> listed;
  for (std::size_t index = 0; index < std::min(interactions.size(), listedInteractions); ++index) {
    listed.push_back(std::string(promptLabel(interactions[index].kind)) + ": " + interactions[index].target);
  }
  return "Observed interactions (not proof of success): " + joined(listed, "; ") + "\n";
}

std::string blockLine(const ActivityTextBlock& block) {
  return "[Block " + block.id.text() + " · " + std::string(caseName(block.source)) + "]\n" + block.text;
}

// What an observation's body would take whole: its complete blocks (the pieces of split blocks
// are read through the parts they belong to) and payload lines.
std::int64_t needOf(const ActivityObservation& observation) {
  if (!observation.textEvidence) return charactersOf(observation.text);
  std::vector<std::string> lines;
  for (const auto& block : observation.textEvidence->blocks) {
    if (!block.fragment) lines.push_back(blockLine(block));
  }
  for (auto& line : interactionPayloadLines(observation)) lines.push_back(std::move(line));
  return charactersOf(joined(lines, "\n"));
}

// The block and payload lines that fit the share, taken in order; a line that does not fit is
// skipped and counted, and a later shorter one may still fit.
ActivityPromptText evidenceBody(const ActivityObservation& observation, const ActivityTextEvidence& evidence,
                                std::int64_t share) {
  std::vector<std::string> lines;
  lines.reserve(evidence.blocks.size());
  for (const auto& block : evidence.blocks) lines.push_back(blockLine(block));
  for (auto& line : interactionPayloadLines(observation)) lines.push_back(std::move(line));

  ActivityPromptText body;
  std::vector<std::string> taken;
  std::int64_t used = 0;
  for (auto& line : lines) {
    const std::int64_t characters = charactersOf(line);
    const std::int64_t needed = saturatingAdd<std::int64_t>(saturatingAdd(used, characters), taken.empty() ? 0 : 1);
    if (needed > share) {
      body.omittedCharacters = saturatingAdd(body.omittedCharacters, characters);
      continue;
    }
    used = needed;
    taken.push_back(std::move(line));
  }
  body.text = joined(taken, "\n");
  return body;
}

ActivityPromptText bodyOf(const ActivityObservation& observation, std::int64_t share) {
  if (observation.textEvidence) return evidenceBody(observation, *observation.textEvidence, share);
  return promptExcerpt(observation.text, share);
}

}  // namespace

std::string_view promptLabel(ActivityInteraction::Kind kind) {
  using Kind = ActivityInteraction::Kind;
  switch (kind) {
    case Kind::navigation:
      return "Viewed";
    case Kind::activationAttempt:
      return "Activation attempt";
    case Kind::stateChange:
      return "Observed state change";
    case Kind::selectionChange:
      return "Observed selection change";
    case Kind::keyboardAction:
      return "Keyboard action attempt";
    case Kind::draft:
      return "Draft · not evidence of submission";
    case Kind::clipboardCopy:
      return "Copy attempt";
    case Kind::clipboardPaste:
      return "Paste attempt";
    case Kind::contextAfterInteraction:
      return "Context after interaction · outcome unverified";
  }
  return "Interaction";
}

std::string promptHeader(const ActivityObservation& observation) {
  std::string header = "Evidence: " + observation.id.text() + " at " +
                       iso8601SecondsText(observation.timestamp).value_or("an unknown time") + "\n";
  header += "App: " + std::string(characterPrefix(observation.appName, appNameCharacters)) + "\n";
  header += "Window: " + std::string(characterPrefix(observation.windowTitle, windowTitleCharacters)) + "\n";
  header += observation.mainTextCharacters ? observation.contentCoverageLine(*observation.mainTextCharacters)
                                           : "Coverage: legacy/unclassified\n";
  if (observation.substantiveTextCharacters) {
    header += observation.bodyCoverageLine(*observation.substantiveTextCharacters);
  }
  if (observation.visibleRangeUnavailable.value_or(false)) {
    header += "Some text omitted because its visible range could not be verified.\n";
  }
  header += captureLimitedLine(observation);
  if (observation.interactions && !observation.interactions->empty()) {
    header += interactionsLine(*observation.interactions);
  }
  header += "Visible text: ";
  return header;
}

std::vector<std::string> interactionPayloadLines(const ActivityObservation& observation) {
  std::vector<std::string> lines;
  if (!observation.interactions) return lines;
  for (const auto& interaction : *observation.interactions) {
    if (!interaction.payload) continue;
    lines.push_back(std::string(promptLabel(interaction.kind)) + " · " + interaction.target + ":\n" +
                    *interaction.payload);
  }
  return lines;
}

ActivityPromptText promptExcerpt(std::string_view text, std::int64_t limit) {
  const std::int64_t length = charactersOf(text);
  if (length <= limit) return {std::string(text), 0};
  if (limit <= omissionMarkerCharacters + leastShownCharacters) {
    const auto shown = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
    return {std::string(characterPrefix(trimmed(omissionMarker), shown)), length};
  }
  const std::int64_t room = limit - omissionMarkerCharacters;
  const std::int64_t head = 2 * room / 3;
  std::string excerpt(characterPrefix(text, static_cast<std::size_t>(head)));
  excerpt += omissionMarker;
  excerpt += characterSuffix(text, static_cast<std::size_t>(room - head));
  return {std::move(excerpt), length - room};
}

ActivityPromptText promptText(const std::vector<ActivityObservation>& observations, std::int64_t budget) {
  if (observations.empty()) return {};
  std::vector<std::string> headers;
  std::vector<std::int64_t> needs;
  std::int64_t fixed = 2 * static_cast<std::int64_t>(observations.size() - 1);  // The blank lines between.
  for (const auto& observation : observations) {
    headers.push_back(promptHeader(observation));
    fixed = saturatingAdd(fixed, charactersOf(headers.back()));
    needs.push_back(needOf(observation));
  }
  const auto shares = ActivityCaptureExcerpt::allocate(needs, budget - fixed);

  std::vector<std::string> entries;
  std::int64_t omitted = 0;
  for (std::size_t index = 0; index < observations.size(); ++index) {
    ActivityPromptText body = bodyOf(observations[index], shares[index]);
    entries.push_back(headers[index] + body.text);
    omitted = saturatingAdd(omitted, body.omittedCharacters);
  }

  const std::string text = joined(entries, "\n\n");
  const std::int64_t length = charactersOf(text);
  const std::int64_t room = std::max<std::int64_t>(budget, 0);
  if (length <= room) return {text, omitted};
  return {std::string(characterPrefix(text, static_cast<std::size_t>(room))), saturatingAdd(omitted, length - room)};
}

}  // namespace tessaryn
