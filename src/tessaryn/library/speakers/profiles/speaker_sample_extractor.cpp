#include "tessaryn/library/speakers/profiles/speaker_sample_extractor.hpp"

namespace tessaryn {

SpeakerSampleAnalysis SpeakerSampleExtractor::analyze(const std::filesystem::path& audio, double start, double end,
                                                      std::stop_token stop) {
  // The range is not clamped: a reversed one reports negative speech, which no caller accepts.
  return SpeakerSampleAnalysis{
      .vector = embedding(audio, start, end, std::move(stop)),
      .speechSeconds = end - start,
      .overlapSeconds = 0,
      .speakerCount = 1,
      .secondarySpeechSeconds = 0,
  };
}

}  // namespace tessaryn
