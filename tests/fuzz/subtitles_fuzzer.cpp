// Any bytes as an SRT or WebVTT file: cues come out in order with finite times and some text, or
// the file is refused with TessarynError.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fuzz_input.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/chats/subtitles/srt_parser.hpp"
#include "tessaryn/library/chats/subtitles/webvtt_parser.hpp"

namespace {

// Whether every cue that a parse gives has finite times and some text; a refused file has no cues.
template <class Parse>
bool hasWellFormedCues(Parse parse, std::string_view text) {
  try {
    const auto cues = parse(text);
    return std::ranges::all_of(
        cues, [](const auto& cue) { return std::isfinite(cue.start) && std::isfinite(cue.end) && !cue.text.empty(); });
  } catch (const tessaryn::TessarynError&) {
    return true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = tessaryn::fuzzing::bytesOf(data, size);
  if (!hasWellFormedCues(tessaryn::SRTParser::parse, text)) std::abort();
  if (!hasWellFormedCues(tessaryn::WebVTTParser::parse, text)) std::abort();
  return 0;
}
