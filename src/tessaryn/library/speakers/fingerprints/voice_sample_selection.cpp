#include "tessaryn/library/speakers/fingerprints/voice_sample_selection.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "tessaryn/foundation/os/path_components.hpp"
#include "tessaryn/library/speakers/fingerprints/passage_fingerprints.hpp"
#include "tessaryn/library/speakers/naming/speaker_order.hpp"
#include "tessaryn/library/speakers/naming/track_audio.hpp"
#include "tessaryn/library/speakers/naming/transcript_speakers.hpp"
#include "tessaryn/library/speakers/profiles/voice_vector.hpp"

namespace tessaryn::VoiceSampleSelection {
namespace {

using Quality = PassageFingerprint::Window::Quality;

constexpr double speechBonusWeight = 3.0;
constexpr double overlapPenalty = 5.0;
constexpr double secondarySpeechPenalty = 5.0;
constexpr double mostOverlapSeconds = 0.08;
constexpr double mostSecondarySpeechSeconds = 0.12;
constexpr double leastSpeechSeconds = 2.0;
constexpr double leastSpeechRatio = 0.6;

bool mayBeClipped(const Speaker& speaker) {
  return std::holds_alternative<speaker::Anonymous>(speaker) || std::holds_alternative<speaker::Them>(speaker);
}

double durationOf(const Segment& passage) { return passage.end - passage.start; }

/// What a candidate learns from its fingerprint: nothing, an analysis, or that it must be left out.
struct Preliminary {
  bool leftOut = false;
  std::optional<SpeakerSampleAnalysis> analysis;
};

Preliminary preliminaryOf(const PassageFingerprint* fingerprint) {
  if (!fingerprint || fingerprint->windows.size() != 1) return {};
  const auto& window = fingerprint->windows.front();
  switch (window.quality) {
    case Quality::overlap:
    case Quality::multipleVoices:
    case Quality::insufficientSpeech:
      return Preliminary{true, std::nullopt};
    case Quality::clean:
      if (!window.vector || !window.speechSeconds) return {};
      return Preliminary{false, SpeakerSampleAnalysis{window.vector, *window.speechSeconds, 0, 1, 0}};
    case Quality::unavailable:
      return {};
  }
  return {};
}

/// The quiet time between the passage and the nearest passage of another speaker on its track,
/// capped at one second: only passages within that second can lower it.
double isolationOf(std::int64_t index, const Segment& passage, TrackKind kind, const Transcript& transcript,
                   const PassageOverlapIndex& overlaps) {
  double isolation = fullIsolationSeconds;
  overlaps.forEachOverlapping(
      kind, index, passage.start - fullIsolationSeconds, passage.end + fullIsolationSeconds, [&](std::int64_t other) {
        const Segment& neighbour = transcript.segments[static_cast<std::size_t>(other)];
        if (neighbour.speaker == passage.speaker) return true;
        const double gap = std::max({neighbour.start - passage.end, passage.start - neighbour.end, 0.0});
        isolation = std::min(isolation, gap);
        return true;
      });
  return isolation;
}

double lengthCloseness(const Segment& passage) {
  const double closeness = 1 - std::fabs(durationOf(passage) - preferredPassageSeconds) / preferredPassageSeconds;
  return closeness > 0 ? closeness : 0;
}

double speechBonus(const std::optional<SpeakerSampleAnalysis>& analysis, const Segment& passage) {
  return analysis ? std::min(speechRatio(*analysis, passage), 1.0) * speechBonusWeight : 0;
}

std::optional<std::filesystem::path> audioOf(const TrackInfo& track, const std::filesystem::path& sessionFolder,
                                             const std::optional<std::filesystem::path>& microphoneAudio) {
  if (track.kind == TrackKind::microphone && microphoneAudio) {
    if (isReadableFile(*microphoneAudio)) return microphoneAudio;
    return std::nullopt;
  }
  return readableTrackAudio(sessionFolder, track);
}

/// The best passage of each speaker first, speakers in the order of their best passages, then each
/// speaker's second best, and so on.
std::vector<Candidate> inTrialOrder(std::vector<Candidate> all) {
  std::map<Speaker, std::vector<Candidate>, SpeakerOrder> groupOf;
  for (auto& candidate : all) groupOf[candidate.segment.speaker].push_back(std::move(candidate));
  std::vector<std::vector<Candidate>> groups;
  for (auto& [speaker, group] : groupOf) {
    std::ranges::sort(group, [](const Candidate& a, const Candidate& b) {
      if (a.score != b.score) return a.score > b.score;
      return a.index < b.index;
    });
    groups.push_back(std::move(group));
  }
  std::ranges::sort(groups, {}, [](const auto& group) { return group.front().index; });

  std::vector<Candidate> ordered;
  std::size_t largest = 0;
  for (const auto& group : groups) largest = std::max(largest, group.size());
  for (std::size_t rank = 0; rank < largest; ++rank) {
    for (auto& group : groups) {
      if (rank < group.size()) ordered.push_back(std::move(group[rank]));
    }
  }
  return ordered;
}

}  // namespace

bool isClearPassage(std::int64_t index, const Transcript& transcript) {
  return isClearPassage(index, transcript, PassageOverlapIndex(transcript));
}

bool isClearPassage(std::int64_t index, const Transcript& transcript, const PassageOverlapIndex& overlaps) {
  const Segment* passage = passageAt(transcript, index);
  if (!passage || !mayBeClipped(passage->speaker)) return false;
  if (!std::isfinite(passage->start) || !std::isfinite(passage->end)) return false;
  const double duration = durationOf(*passage);
  if (duration < shortestPassageSeconds || duration > longestPassageSeconds) return false;
  const TrackInfo* track = overlaps.trackOf(index);
  if (!track || passage->start < track->startOffset) return false;
  return !overlaps.overlapsOther(track->kind, index, passage->start, passage->end);
}

std::vector<Candidate> candidates(const Transcript& transcript, const std::filesystem::path& sessionFolder,
                                  const std::optional<std::filesystem::path>& microphoneAudio,
                                  const std::set<std::int64_t>& excluding, const std::optional<Speaker>& speaker) {
  const PassageOverlapIndex overlaps(transcript);
  const auto fingerprints = PassageFingerprintLookup::of(transcript.passageFingerprints);
  std::vector<Candidate> found;
  for (std::size_t position = 0; position < transcript.segments.size(); ++position) {
    const auto index = static_cast<std::int64_t>(position);
    const Segment& passage = transcript.segments[position];
    if (excluding.contains(index) || !isClearPassage(index, transcript, overlaps)) continue;
    if (speaker && passage.speaker != *speaker) continue;
    const TrackInfo* track = overlaps.trackOf(index);
    if (!track || !track->fileName) continue;
    auto audio = audioOf(*track, sessionFolder, microphoneAudio);
    if (!audio) continue;
    Preliminary preliminary = preliminaryOf(fingerprints.find(index, transcript));
    if (preliminary.leftOut) continue;

    const double isolation = isolationOf(index, passage, track->kind, transcript, overlaps);
    const double mixedPenalty = isSpeakerMixed(transcript, passage.speaker) ? 1 : 0;
    const double score =
        lengthCloseness(passage) + isolation - mixedPenalty + speechBonus(preliminary.analysis, passage);
    found.push_back(
        Candidate{index, passage, *track, std::move(*audio), std::move(preliminary.analysis), false, score});
  }
  return inTrialOrder(std::move(found));
}

double speechRatio(const SpeakerSampleAnalysis& analysis, const Segment& passage) {
  const double duration = durationOf(passage);
  return duration >= 1 ? analysis.speechSeconds / duration : analysis.speechSeconds;
}

double analysisScore(const SpeakerSampleAnalysis& analysis, const Segment& passage) {
  return std::min(speechRatio(analysis, passage), 1.0) * speechBonusWeight - overlapPenalty * analysis.overlapSeconds -
         secondarySpeechPenalty * analysis.secondarySpeechSeconds;
}

bool passesQualityGate(const Candidate& candidate) {
  if (!candidate.analysis) return false;
  const SpeakerSampleAnalysis& analysis = *candidate.analysis;
  // Written so that a value that is not a number fails each test.
  return analysis.speakerCount <= 1 && analysis.overlapSeconds < mostOverlapSeconds &&
         analysis.secondarySpeechSeconds < mostSecondarySpeechSeconds && analysis.speechSeconds >= leastSpeechSeconds &&
         speechRatio(analysis, candidate.segment) >= leastSpeechRatio;
}

void rescore(Candidate& candidate, SpeakerSampleAnalysis analysis) {
  const double previous = candidate.analysis ? analysisScore(*candidate.analysis, candidate.segment) : 0;
  candidate.score += analysisScore(analysis, candidate.segment) - previous;
  candidate.analysis = std::move(analysis);
  candidate.verified = true;
}

double maximumSimilarity(const Candidate& candidate, const std::vector<VoiceSnippet>& clips) {
  if (!candidate.analysis || !candidate.analysis->vector || clips.empty()) return 0;
  double best = 0;
  bool first = true;
  for (const auto& clip : clips) {
    const double similarity = SpeakerMatcher::cosineSimilarity(*candidate.analysis->vector, clip.vector);
    best = first ? similarity : std::max(best, similarity);
    first = false;
  }
  return best;
}

}  // namespace tessaryn::VoiceSampleSelection
