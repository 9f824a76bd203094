#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tessaryn {

/// How clean a stretch of recorded audio is as a sample of one voice.
struct SpeakerSampleAnalysis {
  std::optional<std::vector<float>> vector;  ///< The voice embedding; absent when none could be made.
  double speechSeconds = 0;
  double overlapSeconds = 0;  ///< Seconds in which more than one voice speaks at once.
  std::int64_t speakerCount = 0;
  double secondarySpeechSeconds = 0;  ///< Speech by voices other than the main one.

  /// At least 0.2 s of overlapping speech.
  bool hasOverlap() const { return overlapSeconds >= overlapLimitSeconds; }
  bool hasMultipleSpeakers() const { return speakerCount >= 2; }

  static constexpr double overlapLimitSeconds = 0.2;

  bool operator==(const SpeakerSampleAnalysis&) const = default;
};

}  // namespace tessaryn
