#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

#include "tessaryn/library/speakers/profiles/speaker_sample_analysis.hpp"

namespace tessaryn {

/// The one source of voice embeddings and speech analyses of recorded audio, for profiles,
/// fingerprints, review and clips. The host application supplies it; embeddings of one extractor
/// are comparable by cosine similarity, and an absent vector means no usable sample.
///
/// Both calls block until done, take times in seconds from the start of the file, throw `Cancelled`
/// once `stop` is requested, and pass any failure of their own on. Callers await one call at a time.
class SpeakerSampleExtractor {
 public:
  virtual ~SpeakerSampleExtractor() = default;

  /// The voice embedding of [start, end] of the file, or nothing.
  virtual std::optional<std::vector<float>> embedding(const std::filesystem::path& audio, double start, double end,
                                                      std::stop_token stop) = 0;

  /// The analysis of [start, end] of the file. An extractor that only makes embeddings gets this:
  /// the embedding, all of the range counted as speech by one voice, no overlap.
  virtual SpeakerSampleAnalysis analyze(const std::filesystem::path& audio, double start, double end,
                                        std::stop_token stop);

 protected:
  SpeakerSampleExtractor() = default;
  SpeakerSampleExtractor(const SpeakerSampleExtractor&) = default;
  SpeakerSampleExtractor& operator=(const SpeakerSampleExtractor&) = default;
};

}  // namespace tessaryn
