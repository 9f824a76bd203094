#include "tessaryn/library/chats/subtitles/subtitle_cue_text.hpp"

#include <array>
#include <cmath>
#include <utility>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/text/number_text.hpp"
#include "tessaryn/foundation/text/regex.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn::SubtitleCueText {
namespace {

constexpr std::string_view arrow = "-->";
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
/// The most words a speaker label may have before its colon.
constexpr std::size_t labelWordLimit = 4;

constexpr auto entities = std::to_array<std::pair<std::string_view, std::string_view>>({
    {"&amp;", "&"},
    {"&lt;", "<"},
    {"&gt;", ">"},
    {"&quot;", "\""},
    {"&#39;", "'"},
});

/// Trimming "white space other than line breaks" is trimming the blanks: the tab and the space
/// separators.
std::string_view trimmedOfBlanks(std::string_view text) { return trimmedKeepingNewlines(text); }

const Regex& tagPattern() {
  static const Regex pattern("<[^>]*>");
  return pattern;
}

const Regex& voicePattern() {
  static const Regex pattern(R"(^<v(?:\.[^\s>]+)*\s+([^>]+)>)");
  return pattern;
}

std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

std::size_t countOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

bool hasSentencePunctuation(std::string_view name) { return name.find_first_of(".!?") != std::string_view::npos; }

std::string lineFeedsOnly(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (text[index] != '\r') {
      result.push_back(text[index]);
      continue;
    }
    result.push_back('\n');
    if (index + 1 < text.size() && text[index + 1] == '\n') ++index;
  }
  return result;
}

/// The speaker of the first text line, which then loses its name. A line that names nobody keeps
/// its tags, which the joined text loses later.
std::optional<std::string> takeSpeaker(std::string& firstLine, bool readsVoiceTags) {
  if (readsVoiceTags) {
    if (auto voice = voiceSpeaker(firstLine)) {
      firstLine = std::move(voice->rest);
      return std::move(voice->speaker);
    }
  }
  if (auto label = labelSpeaker(withoutTags(firstLine))) {
    firstLine = std::move(label->rest);
    return std::move(label->speaker);
  }
  return std::nullopt;
}

std::string joinedWithSpaces(const std::vector<std::string>& lines) {
  std::string joined;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (index > 0) joined.push_back(' ');
    joined += lines[index];
  }
  return joined;
}

}  // namespace

std::optional<double> timestamp(std::string_view field, char separator) {
  const std::string_view trimmedField = trimmedOfBlanks(field);
  const std::size_t separatorAt = trimmedField.find(separator);
  if (separatorAt == std::string_view::npos || separatorAt + 1 == trimmedField.size()) return std::nullopt;

  const auto pieces = nonEmptyPieces(trimmedField.substr(0, separatorAt), ':');
  if (pieces.size() != 2 && pieces.size() != 3) return std::nullopt;
  std::array<double, 3> values{};  // hours, minutes, seconds
  const std::size_t first = 3 - pieces.size();
  for (std::size_t index = 0; index < pieces.size(); ++index) {
    const auto value = wholeNumber(pieces[index]);
    if (!value) return std::nullopt;
    values[first + index] = *value;
  }
  const auto fraction = wholeNumber("0." + std::string(trimmedField.substr(separatorAt + 1)));
  if (!fraction) return std::nullopt;

  const double seconds = values[0] * 3600 + values[1] * 60 + values[2] + *fraction;
  if (!std::isfinite(seconds)) return std::nullopt;
  return seconds;
}

std::string_view firstField(std::string_view afterArrow) {
  const std::string_view field = trimmedOfBlanks(afterArrow);
  return field.substr(0, std::min(field.find_first_of(" \t"), field.size()));
}

std::string decodingEntities(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  std::size_t index = 0;
  while (index < text.size()) {
    bool replaced = false;
    if (text[index] == '&') {
      for (const auto& [entity, replacement] : entities) {
        if (text.substr(index).starts_with(entity)) {
          decoded += replacement;
          index += entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) decoded.push_back(text[index++]);
  }
  return decoded;
}

std::optional<SpeakerLine> voiceSpeaker(std::string_view line) {
  const auto match = voicePattern().firstMatch(line);
  if (!match) return std::nullopt;
  const auto name = match->group(1);
  if (!name) return std::nullopt;
  const std::string_view speaker = trimmedOfBlanks(*name);
  if (speaker.empty()) return std::nullopt;
  return SpeakerLine{std::string(speaker), std::string(line.substr(match->end()))};
}

std::optional<SpeakerLine> labelSpeaker(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view name = trimmedOfBlanks(line.substr(0, colon));
  if (name.empty() || nonEmptyPieces(name, ' ').size() > labelWordLimit || hasSentencePunctuation(name)) {
    return std::nullopt;
  }
  return SpeakerLine{std::string(name), std::string(line.substr(colon + 1))};
}

std::string withoutTags(std::string_view line) { return tagPattern().replaceAll(line, std::string_view()); }

std::vector<std::string> preparedLines(std::string_view text, std::string_view emptyFileMessage) {
  if (isBlank(text)) throw TessarynError::configuration(std::string(emptyFileMessage));
  if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());

  const std::string normalised = lineFeedsOnly(text);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= normalised.size()) {
    const std::size_t end = std::min(normalised.find('\n', start), normalised.size());
    lines.push_back(normalised.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::vector<std::string>> blocksOf(std::span<const std::string> lines) {
  std::vector<std::vector<std::string>> blocks;
  bool inBlock = false;
  for (const std::string& line : lines) {
    if (trimmedOfBlanks(line).empty()) {
      inBlock = false;
      continue;
    }
    if (!inBlock) blocks.emplace_back();
    blocks.back().push_back(line);
    inBlock = true;
  }
  return blocks;
}

std::optional<ParsedCue> cueOf(const std::vector<std::string>& block, char separator, bool readsVoiceTags) {
  std::size_t timingLine = 0;
  while (timingLine < block.size() && block[timingLine].find(arrow) == std::string::npos) ++timingLine;
  if (timingLine == block.size()) return std::nullopt;

  const std::string_view timing = block[timingLine];
  if (countOf(timing, arrow) != 1) return std::nullopt;
  const std::size_t arrowAt = timing.find(arrow);
  const auto start = timestamp(timing.substr(0, arrowAt), separator);
  const auto end = timestamp(firstField(timing.substr(arrowAt + arrow.size())), separator);
  if (!start || !end) return std::nullopt;

  std::vector<std::string> lines(block.begin() + static_cast<std::ptrdiff_t>(timingLine) + 1, block.end());
  if (lines.empty()) return std::nullopt;
  std::optional<std::string> speaker = takeSpeaker(lines.front(), readsVoiceTags);

  const std::string decoded = decodingEntities(withoutTags(joinedWithSpaces(lines)));
  std::string text(trimmed(decoded));
  if (text.empty()) return std::nullopt;
  return ParsedCue{*start, *end, std::move(speaker), std::move(text)};
}

}  // namespace tessaryn::SubtitleCueText
