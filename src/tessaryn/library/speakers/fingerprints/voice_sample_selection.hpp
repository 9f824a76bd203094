#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "tessaryn/library/model/segment.hpp"
#include "tessaryn/library/model/speaker.hpp"
#include "tessaryn/library/model/track_info.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/model/voice_snippet.hpp"
#include "tessaryn/library/speakers/naming/passage_overlap_index.hpp"
#include "tessaryn/library/speakers/profiles/speaker_sample_analysis.hpp"

/// Which passages of a recording may become review clips, how good each is, and the order in which
/// they are tried. Everything is computed over the transcript in memory, but for one question asked
/// of the file system: whether a track's audio can be read.
namespace tessaryn::VoiceSampleSelection {

inline constexpr double shortestPassageSeconds = 3.0;
inline constexpr double longestPassageSeconds = 8.0;
inline constexpr double preferredPassageSeconds = 5.0;
/// The quiet time around a passage beyond which more isolation gains nothing.
inline constexpr double fullIsolationSeconds = 1.0;

/// A passage that may become a review clip.
struct Candidate {
  std::int64_t index = 0;  ///< The passage's position in the transcript.
  Segment segment;
  TrackInfo track;              ///< As `trackInfo` gives it.
  std::filesystem::path audio;  ///< That track's audio file.
  /// First from the passage's fingerprint, then from the sample extractor.
  std::optional<SpeakerSampleAnalysis> analysis;
  bool verified = false;  ///< The analysis came from the sample extractor.
  double score = 0;       ///< Higher is better.

  bool operator==(const Candidate&) const = default;
};

/// Whether the passage at `index` (inside the transcript) is clear enough for a clip: an anonymous
/// voice or `them`, finite times, 3 to 8 s long, on a track that starts no later than it, and
/// overlapped by no other passage of the same track (touching is not overlapping).
bool isClearPassage(std::int64_t index, const Transcript& transcript);
/// The same with the transcript's overlap index, for callers that ask of many passages.
bool isClearPassage(std::int64_t index, const Transcript& transcript, const PassageOverlapIndex& overlaps);

/// The clear passages, outside `excluding` and of `speaker` when one is given, whose track audio
/// can be read, scored and in trial order: the best passage of each speaker first (speakers in the
/// order their best passages occur), then every speaker's second best, and so on. The replacement
/// `microphoneAudio` stands in for the microphone track's file. None is verified. A passage whose
/// only fingerprint window shows overlap, several voices or too little speech is left out.
std::vector<Candidate> candidates(const Transcript& transcript, const std::filesystem::path& sessionFolder,
                                  const std::optional<std::filesystem::path>& microphoneAudio,
                                  const std::set<std::int64_t>& excluding, const std::optional<Speaker>& speaker);

/// Speech seconds per second of passage (for passages of at least 1 s; below that the speech
/// seconds themselves).
double speechRatio(const SpeakerSampleAnalysis& analysis, const Segment& passage);
/// Up to 3 for speech, less 5 per second of overlapping or secondary speech.
double analysisScore(const SpeakerSampleAnalysis& analysis, const Segment& passage);

/// One voice, almost no overlap or secondary speech, at least 2 s of speech and a speech ratio of
/// at least 0.6. A value that is not a number fails.
bool passesQualityGate(const Candidate& candidate);

/// Gives the candidate an analysis from the sample extractor and moves its score by the difference
/// that the new analysis makes.
void rescore(Candidate& candidate, SpeakerSampleAnalysis analysis);

/// The highest cosine similarity of the candidate's analysis vector with the clips' vectors; 0
/// without a vector or clips.
double maximumSimilarity(const Candidate& candidate, const std::vector<VoiceSnippet>& clips);

}  // namespace tessaryn::VoiceSampleSelection
