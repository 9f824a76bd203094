#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/library/chats/subtitles/parsed_cue.hpp"

namespace tessaryn {

/// Reads SubRip (SRT) subtitles: blocks separated by blank lines, each with a timing line such as
/// "00:00:01,500 --> 00:00:04,000" and the lines of text after it. Forgiving inside a cue (tags go,
/// five entities are decoded, a "Name:" label becomes the speaker), strict about timing: a block whose
/// timing line does not read is dropped.
namespace SRTParser {

/// The cues in file order, not sorted. Throws `TessarynError` (configuration) with "Empty SRT file."
/// or "No parseable cues found in the SRT file.".
std::vector<ParsedCue> parse(std::string_view text);

/// The cue of one block, or nothing.
std::optional<ParsedCue> cue(const std::vector<std::string>& block);

}  // namespace SRTParser

}  // namespace tessaryn
