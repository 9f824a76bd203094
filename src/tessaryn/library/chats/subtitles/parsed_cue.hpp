#pragma once

#include <optional>
#include <string>

namespace tessaryn {

/// One cue of a subtitle file: its time span, who spoke when the file says, and its plain text.
struct ParsedCue {
  double start = 0;  ///< Seconds from the beginning of the media.
  double end = 0;    ///< Seconds; not checked against `start`.
  std::optional<std::string> speaker;
  std::string text;  ///< Lines joined with one space, tags removed, entities decoded, trimmed; never empty.

  bool operator==(const ParsedCue&) const = default;
};

}  // namespace tessaryn
