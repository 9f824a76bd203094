#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/records/interaction.hpp"
#include "tessaryn/activity/records/observation.hpp"

// How language models see observations: never as JSON, but as short blocks of quoted source text
// in a fixed layout, a header that names the sample and what the capture covered, then the visible
// text. Lengths, shares and budgets are characters.
namespace tessaryn {

/// A text made for a prompt, with the characters left out of it to fit.
struct ActivityPromptText {
  std::string text;
  std::int64_t omittedCharacters = 0;

  bool operator==(const ActivityPromptText&) const = default;
};

/// What an interaction of this kind is called in prompts, such as "Viewed" or "Copy attempt";
/// the labels say what was attempted, not that it succeeded.
std::string_view promptLabel(ActivityInteraction::Kind kind);

/// "Evidence: <ID> at <time in whole seconds, UTC>", the app (40 characters) and window (80), the
/// coverage and capture-limit lines, the first four interactions, and "Visible text: ", one line
/// each but the last.
std::string promptHeader(const ActivityObservation& observation);

/// For every interaction that carries a payload, in stored order: its label, " · ", its target,
/// ":", a line feed and the payload.
std::vector<std::string> interactionPayloadLines(const ActivityObservation& observation);

/// The text whole when it fits `limit`; else its head (two thirds of the room) and tail around
/// "\n[… omitted …]\n", or only the trimmed marker cut to the limit when the room is 55 characters
/// or less, with what was left out.
ActivityPromptText promptExcerpt(std::string_view text, std::int64_t limit);

/// The observations rendered within `budget` characters: each header in full while it fits, and
/// the room left after the headers shared fairly among their visible texts; entries are separated
/// by a blank line, and whatever does not fit is left out and counted.
ActivityPromptText promptText(const std::vector<ActivityObservation>& observations, std::int64_t budget);

}  // namespace tessaryn
