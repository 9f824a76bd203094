#include "tessaryn/library/chats/subtitles/webvtt_parser.hpp"

#include <array>
#include <span>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/library/chats/subtitles/subtitle_cue_text.hpp"

namespace tessaryn::WebVTTParser {
namespace {

constexpr std::string_view header = "WEBVTT";
constexpr auto skippedBlocks = std::to_array<std::string_view>({"NOTE", "STYLE", "REGION"});

bool isSkippedBlock(const std::vector<std::string>& block) {
  const std::string_view first = trimmedKeepingNewlines(block.front());
  for (const std::string_view word : skippedBlocks) {
    if (first.starts_with(word)) return true;
  }
  return false;
}

}  // namespace

std::vector<ParsedCue> parse(std::string_view text) {
  const auto lines = SubtitleCueText::preparedLines(text, "Empty WebVTT file.");
  if (!lines.front().starts_with(header)) {
    throw TessarynError::configuration("Not a WebVTT file: expected a WEBVTT header on the first line.");
  }
  const auto blocks = SubtitleCueText::blocksOf(std::span(lines).subspan(1));

  std::vector<ParsedCue> cues;
  for (const auto& block : blocks) {
    if (isSkippedBlock(block)) continue;
    if (auto parsed = cue(block)) cues.push_back(std::move(*parsed));
  }
  if (cues.empty()) throw TessarynError::configuration("No parseable cues found in the WebVTT file.");
  return cues;
}

std::optional<ParsedCue> cue(const std::vector<std::string>& block) {
  return SubtitleCueText::cueOf(block, '.', /*readsVoiceTags=*/true);
}

}  // namespace tessaryn::WebVTTParser
