#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/library/chats/subtitles/parsed_cue.hpp"

namespace tessaryn {

/// Reads WebVTT subtitles: a first line beginning with "WEBVTT", then blocks separated by blank
/// lines. NOTE, STYLE and REGION blocks are skipped; a cue block has an optional identifier, a timing
/// line such as "01:02.250 --> 01:04.000 align:start" and its text, whose voice tag ("<v Bob>") or
/// "Name:" label becomes the speaker.
namespace WebVTTParser {

/// The cues in file order, not sorted. Throws `TessarynError` (configuration) with "Empty WebVTT
/// file.", "Not a WebVTT file: expected a WEBVTT header on the first line." or "No parseable cues
/// found in the WebVTT file.".
std::vector<ParsedCue> parse(std::string_view text);

/// The cue of one block, or nothing.
std::optional<ParsedCue> cue(const std::vector<std::string>& block);

}  // namespace WebVTTParser

}  // namespace tessaryn
