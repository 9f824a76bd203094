#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/library/chats/subtitles/parsed_cue.hpp"

namespace tessaryn {

/// A line that names its speaker, split into the name and what follows it.
struct SpeakerLine {
  std::string speaker;
  std::string rest;

  bool operator==(const SpeakerLine&) const = default;
};

/// The text rules that the SRT and WebVTT readers share. Blanks are the tab and the Unicode space
/// separators; white space and line breaks are the blanks and the line-break characters.
namespace SubtitleCueText {

/// Seconds of a timestamp such as "00:01:02,500" (with "," as `separator`) or "01:02.250" (with
/// "."): minutes and seconds, or hours, minutes and seconds, then the separator and a decimal fraction
/// of a second, which must be there. No piece is range-checked, so 75 minutes read as 4500 seconds.
/// Nothing for any other text, and nothing for a time that is not finite.
std::optional<double> timestamp(std::string_view field, char separator);

/// The text after "-->" trimmed of blanks and cut before its first space or tab, which drops WebVTT
/// cue settings and anything else after the end time.
std::string_view firstField(std::string_view afterArrow);

/// The text with "&amp;", "&lt;", "&gt;", "&quot;" and "&#39;" replaced in one pass from left to
/// right; replaced text is not read again, and every other "&" stays as it is.
std::string decodingEntities(std::string_view text);

/// The speaker of a line that begins with a WebVTT voice tag ("<v Bob>" or "<v.loud Bob>"), and the
/// rest of the line after the tag.
std::optional<SpeakerLine> voiceSpeaker(std::string_view line);

/// The speaker of a line that begins with a label such as "Alice: ": at most four words before the
/// first colon, none of them holding ".", "!" or "?". The rest is everything after the colon.
std::optional<SpeakerLine> labelSpeaker(std::string_view line);

/// The line without its markup tags ("<" up to the next ">").
std::string withoutTags(std::string_view line);

/// The lines of a subtitle file. Fails with `emptyFileMessage` when the text holds nothing but white
/// space and line breaks; otherwise drops a leading byte-order mark and splits at every line feed,
/// carriage return, or both together.
std::vector<std::string> preparedLines(std::string_view text, std::string_view emptyFileMessage);

/// The runs of lines that are not blank (empty after trimming blanks), each line kept as it is.
std::vector<std::vector<std::string>> blocksOf(std::span<const std::string> lines);

/// The cue of one block, read with the decimal separator of the format; nothing when the block has
/// no readable timing line or no text. WebVTT also reads voice tags.
std::optional<ParsedCue> cueOf(const std::vector<std::string>& block, char separator, bool readsVoiceTags);

}  // namespace SubtitleCueText

}  // namespace tessaryn
