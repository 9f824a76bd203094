#include "tessaryn/library/chats/subtitles/srt_parser.hpp"

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/chats/subtitles/subtitle_cue_text.hpp"

namespace tessaryn::SRTParser {

std::vector<ParsedCue> parse(std::string_view text) {
  std::vector<ParsedCue> cues;
  const auto lines = SubtitleCueText::preparedLines(text, "Empty SRT file.");
  for (const auto& block : SubtitleCueText::blocksOf(lines)) {
    if (auto parsed = cue(block)) cues.push_back(std::move(*parsed));
  }
  if (cues.empty()) throw TessarynError::configuration("No parseable cues found in the SRT file.");
  return cues;
}

std::optional<ParsedCue> cue(const std::vector<std::string>& block) {
  return SubtitleCueText::cueOf(block, ',', /*readsVoiceTags=*/false);
}

}  // namespace tessaryn::SRTParser
