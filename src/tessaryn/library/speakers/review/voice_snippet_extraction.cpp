// Belongs to voice_snippet_review.hpp: the extraction of review clips, their files and their order for review.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/on_failure.hpp"
#include "tessaryn/foundation/os/private_folders.hpp"
#include "tessaryn/library/audio/wav_info.hpp"
#include "tessaryn/library/speakers/naming/speaker_order.hpp"
#include "tessaryn/library/speakers/profiles/voice_vector.hpp"
#include "tessaryn/library/speakers/review/voice_snippet_review.hpp"

namespace tessaryn {
namespace {

using Candidate = VoiceSampleSelection::Candidate;

// A candidate this alike to a clip adds little; one of a speaker that has a clip is not clipped.
constexpr double similarClip = 0.8;
constexpr double unlikeEveryClipBonus = 4;
constexpr double speakerWithoutClipBonus = 2;
// The clip caps of a run: one for a chosen speaker, half the pending limit when adding to clips.
constexpr std::size_t chosenSpeakerCap = 1;
constexpr std::size_t addingCap = 6;
// A passage of exactly the longest clip can measure a hair longer once both ends are moved onto
// the track's clock; the writer is given the longest range that it accepts.
constexpr double clipLengthTolerance = 1e-9;

std::size_t clipLimit(const std::vector<VoiceSnippet>& existing, bool keepExisting, bool speakerGiven) {
  const auto pending = static_cast<std::size_t>(std::ranges::count_if(existing, &VoiceSnippet::isPending));
  const std::size_t remaining =
      pending > VoiceSnippetReview::maximumPendingClips ? 0 : VoiceSnippetReview::maximumPendingClips - pending;
  const std::size_t cap = speakerGiven   ? chosenSpeakerCap
                          : keepExisting ? addingCap
                                         : VoiceSnippetReview::maximumPendingClips;
  return std::min(remaining, cap);
}

/// The passages of clips whose passage is still as it was: they are not clipped again.
std::set<std::int64_t> unchangedClipPassages(const std::vector<VoiceSnippet>& clips, const Transcript& transcript) {
  std::set<std::int64_t> indices;
  for (const auto& clip : clips) {
    if (clip.segmentIndex < 0 || clip.segmentIndex >= std::ssize(transcript.segments)) continue;
    const Segment& passage = transcript.segments[static_cast<std::size_t>(clip.segmentIndex)];
    if (passage.start == clip.segment.start && passage.end == clip.segment.end && passage.text == clip.segment.text) {
      indices.insert(clip.segmentIndex);
    }
  }
  return indices;
}

std::optional<std::vector<float>> clipVectorOf(const Candidate& candidate) {
  const auto& analysis = candidate.analysis;
  if (!analysis || !analysis->vector || !VoiceSampleSelection::passesQualityGate(candidate)) return std::nullopt;
  return SpeakerMatcher::normalized(*analysis->vector);
}

double priorityOf(const Candidate& candidate, double maximumSimilarity, bool speakerHasClip) {
  double priority = candidate.score;
  if (maximumSimilarity < similarClip) priority += unlikeEveryClipBonus;
  if (!speakerHasClip) priority += speakerWithoutClipBonus;
  return priority;
}

bool anyClipOf(const Speaker& speaker, const std::vector<VoiceSnippet>& clips) {
  return std::ranges::any_of(clips, [&](const VoiceSnippet& clip) { return clip.segment.speaker == speaker; });
}

/// The clips a candidate is measured against: the existing ones not dismissed, then this run's.
class ClipsOfTheMoment {
 public:
  void add(const VoiceSnippet& clip) {
    vectors_.push_back(clip.vector);
    speakers_.insert(clip.segment.speaker);
  }
  bool empty() const { return vectors_.empty(); }
  bool hasSpeaker(const Speaker& speaker) const { return speakers_.contains(speaker); }
  const std::vector<std::vector<float>>& vectors() const { return vectors_; }

 private:
  std::vector<std::vector<float>> vectors_;
  std::set<Speaker, SpeakerOrder> speakers_;
};

/// The candidates waiting for the selection, kept in review order against the clips of the moment.
/// Each keeps its highest similarity to the clips, so a new clip costs one comparison per candidate
/// rather than a new sort of every candidate against every clip.
class ReviewPool {
 public:
  explicit ReviewPool(const ClipsOfTheMoment& clips) : clips_(clips) {}

  bool empty() const { return order_.empty(); }

  void insert(Candidate candidate) {
    Entry entry{std::move(candidate), std::nullopt};
    for (const auto& vector : clips_.vectors()) entry.takeSimilarity(vector);
    const std::int64_t index = entry.candidate.index;
    order_.insert(keyOf(entry));
    entries_.insert_or_assign(index, std::move(entry));
  }

  /// The candidate of the highest review priority, taken out of the pool, with its highest
  /// similarity to the clips (0 without clips or vector).
  std::pair<Candidate, double> takeBest() {
    const auto first = order_.begin();
    auto node = entries_.extract(first->second);
    order_.erase(first);
    const double similarity = node.mapped().maximumSimilarity();
    return {std::move(node.mapped().candidate), similarity};
  }

  /// Call after the clip was added to the clips of the moment.
  void clipAdded(const VoiceSnippet& clip) {
    order_.clear();
    for (auto& [index, entry] : entries_) {
      entry.takeSimilarity(clip.vector);
      order_.insert(keyOf(entry));
    }
  }

 private:
  struct Entry {
    Candidate candidate;
    std::optional<double> highest;  ///< Over the clips; nothing while there are none.

    void takeSimilarity(const std::vector<float>& clipVector) {
      if (!candidate.analysis || !candidate.analysis->vector) return;
      const double similarity = SpeakerMatcher::cosineSimilarity(*candidate.analysis->vector, clipVector);
      highest = highest ? std::max(*highest, similarity) : similarity;
    }
    double maximumSimilarity() const { return highest.value_or(0); }
  };

  /// Highest priority first, then the earlier passage; a priority that is not a number goes last.
  std::pair<double, std::int64_t> keyOf(const Entry& entry) const {
    const double priority =
        priorityOf(entry.candidate, entry.maximumSimilarity(), clips_.hasSpeaker(entry.candidate.segment.speaker));
    return {std::isnan(priority) ? std::numeric_limits<double>::infinity() : -priority, entry.candidate.index};
  }

  const ClipsOfTheMoment& clips_;
  std::map<std::int64_t, Entry> entries_;
  std::set<std::pair<double, std::int64_t>> order_;
};

void analyse(Candidate& candidate, SpeakerSampleExtractor& extractor, const std::stop_token& stop) {
  const double offset = candidate.track.startOffset;
  VoiceSampleSelection::rescore(candidate, extractor.analyze(candidate.audio, candidate.segment.start - offset,
                                                             candidate.segment.end - offset, stop));
}

/// The end of the clip range on the track's clock, pulled in by at most the tolerance so that a
/// passage of exactly the longest length is accepted.
double clipEnd(double start, double end) {
  constexpr double longest = WAVInfo::maximumVoiceClipSeconds;
  if (!(end - start > longest) || end - start > longest + clipLengthTolerance) return end;
  double pulled = start + longest;
  while (pulled - start > longest) pulled = std::nextafter(pulled, start);
  return pulled;
}

/// One extraction run: the screening pass, then the selection loop.
class Extraction {
 public:
  Extraction(SpeakerSampleExtractor& extractor, std::size_t limit, bool keepsSimilarClips,
             std::filesystem::path clipFolder, std::vector<VoiceSnippet>& made, std::stop_token stop)
      : extractor_(extractor),
        limit_(limit),
        keepsSimilarClips_(keepsSimilarClips),
        clipFolder_(std::move(clipFolder)),
        made_(made),
        stop_(std::move(stop)),
        pool_(clips_) {}

  void run(std::vector<Candidate> candidates, const std::vector<VoiceSnippet>& existing) {
    for (const auto& clip : existing) {
      if (!clip.dismissed) clips_.add(clip);
    }
    screen(std::move(candidates));
    select();
  }

 private:
  /// Candidates with an analysis from their fingerprint are screened without touching the audio;
  /// the others are analysed while the budget lasts.
  void screen(std::vector<Candidate> candidates) {
    const std::size_t budget =
        VoiceSnippetReview::analysisBudget > limit_ ? VoiceSnippetReview::analysisBudget - limit_ : 0;
    std::size_t analyses = 0;
    for (auto& candidate : candidates) {
      throwIfCancelled(stop_);
      if (!candidate.analysis && analyses < budget) {
        analyse(candidate, extractor_, stop_);
        ++analyses;
      }
      if (clipVectorOf(candidate)) pool_.insert(std::move(candidate));
    }
  }

  void select() {
    while (!pool_.empty() && made_.size() < limit_) {
      throwIfCancelled(stop_);
      auto [best, similarity] = pool_.takeBest();
      const bool likeAClipOfItsSpeaker = clips_.hasSpeaker(best.segment.speaker) && similarity >= similarClip;
      if (!keepsSimilarClips_ && likeAClipOfItsSpeaker) continue;
      if (!best.verified) {
        // A fingerprint is only a preliminary view: the audio decides before a clip is written.
        analyse(best, extractor_, stop_);
        if (clipVectorOf(best)) pool_.insert(std::move(best));
        continue;
      }
      auto vector = clipVectorOf(best);
      if (!vector) continue;
      const VoiceSnippet& clip = makeClip(best, std::move(*vector));
      clips_.add(clip);
      pool_.clipAdded(clip);
    }
  }

  const VoiceSnippet& makeClip(const Candidate& candidate, std::vector<float> vector) {
    VoiceSnippet clip{Uuid::random(),       candidate.index,
                      candidate.segment,    std::move(vector),
                      candidate.track.kind, candidate.track.startOffset,
                      std::nullopt,         false};
    createPrivateFolders(clipFolder_);
    const double start = candidate.segment.start - clip.trackOffset;
    const double end = clipEnd(start, candidate.segment.end - clip.trackOffset);
    WAVInfo::writeVoiceClip(candidate.audio, clipFolder_ / clip.fileName(), start, end);
    made_.push_back(std::move(clip));
    return made_.back();
  }

  SpeakerSampleExtractor& extractor_;
  std::size_t limit_;
  bool keepsSimilarClips_;
  std::filesystem::path clipFolder_;
  std::vector<VoiceSnippet>& made_;
  std::stop_token stop_;
  ClipsOfTheMoment clips_;
  ReviewPool pool_;
};

}  // namespace

VoiceSnippetReview::VoiceSnippetReview(JSONFileStore& store, const Clock& clock) : store_(store), clock_(clock) {}

std::filesystem::path VoiceSnippetReview::clipFile(const VoiceSnippet& clip, const Uuid& transcriptID) const {
  return store_.voiceSnippetsDirectory(transcriptID) / clip.fileName();
}

std::vector<VoiceSnippet> VoiceSnippetReview::extractSnippets(
    const Transcript& transcript, SpeakerSampleExtractor& extractor,
    const std::optional<std::filesystem::path>& microphoneAudio, bool keepExisting,
    const std::optional<Speaker>& speaker, const std::stop_token& stop) {
  const auto sessionFolder = store_.sessionDirectory(transcript.id);
  const std::vector<VoiceSnippet> existing =
      keepExisting ? transcript.voiceSnippets.value_or(std::vector<VoiceSnippet>{}) : std::vector<VoiceSnippet>{};
  const std::size_t limit = clipLimit(existing, keepExisting, speaker.has_value());
  if (limit == 0) return {};
  auto candidates = VoiceSampleSelection::candidates(transcript, sessionFolder, microphoneAudio,
                                                     unchangedClipPassages(existing, transcript), speaker);

  std::vector<VoiceSnippet> made;
  {
    const OnFailure removeClips([&] { deleteClipFiles(made, transcript.id); });
    // Finding more of one chosen speaker wants more of that voice, however alike.
    const bool keepsSimilarClips = keepExisting && speaker.has_value();
    Extraction extraction(extractor, limit, keepsSimilarClips, store_.voiceSnippetsDirectory(transcript.id), made,
                          stop);
    extraction.run(std::move(candidates), existing);
  }
  return made;
}

void VoiceSnippetReview::deleteClipFiles(const std::vector<VoiceSnippet>& clips, const Uuid& transcriptID) {
  for (const auto& clip : clips) {
    std::error_code ignored;
    std::filesystem::remove(clipFile(clip, transcriptID), ignored);
  }
}

double VoiceSnippetReview::reviewPriority(const Candidate& candidate, const std::vector<VoiceSnippet>& clips) {
  return priorityOf(candidate, VoiceSampleSelection::maximumSimilarity(candidate, clips),
                    anyClipOf(candidate.segment.speaker, clips));
}

void VoiceSnippetReview::orderForReview(std::vector<Candidate>& candidates, const std::vector<VoiceSnippet>& clips) {
  std::vector<std::pair<double, std::size_t>> keys;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const double priority = reviewPriority(candidates[i], clips);
    // A priority that is not a number goes last, so that the order stays an order.
    keys.emplace_back(std::isnan(priority) ? -std::numeric_limits<double>::infinity() : priority, i);
  }
  std::ranges::sort(keys, [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return candidates[a.second].index < candidates[b.second].index;
  });
  std::vector<Candidate> ordered;
  ordered.reserve(keys.size());
  for (const auto& [priority, i] : keys) ordered.push_back(std::move(candidates[i]));
  candidates = std::move(ordered);
}

}  // namespace tessaryn
