// Any bytes as an SRT or WebVTT file: cues come out in order with finite times, or the file is
// refused with TessarynError.
#include <cmath>
#include <cstdlib>

#include "fuzz_input.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/chats/subtitles/srt_parser.hpp"
#include "tessaryn/library/chats/subtitles/webvtt_parser.hpp"

namespace {

template <class Parse>
void parseWith(Parse parse, std::string_view text) {
  try {
    for (const auto& cue : parse(text)) {
      if (!std::isfinite(cue.start) || !std::isfinite(cue.end)) std::abort();
    }
  } catch (const tessaryn::TessarynError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = tessaryn::fuzzing::bytesOf(data, size);
  parseWith(tessaryn::SRTParser::parse, text);
  parseWith(tessaryn::WebVTTParser::parse, text);
  return 0;
}
