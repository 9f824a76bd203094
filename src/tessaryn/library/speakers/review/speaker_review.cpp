#include "tessaryn/library/speakers/review/speaker_review.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/library/speakers/diarization/speaker_window_refinement.hpp"
#include "tessaryn/library/speakers/naming/passage_overlap_index.hpp"
#include "tessaryn/library/speakers/naming/track_audio.hpp"
#include "tessaryn/library/speakers/naming/transcript_speakers.hpp"
#include "tessaryn/library/speakers/profiles/speaker_matcher.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile_health.hpp"
#include "tessaryn/library/speakers/profiles/speaker_training_policy.hpp"
#include "tessaryn/library/speakers/profiles/voice_vector.hpp"
#include "tessaryn/library/speakers/review/canonical_write.hpp"

namespace tessaryn {
namespace {

using Status = SpeakerWindowEvidence::Status;

// Teaching takes the first eight seconds of a passage and needs three of them.
constexpr double teachingWindowSeconds = 8.0;
constexpr double shortestTeachingSeconds = 3.0;
constexpr double leastTeachingSpeechSeconds = 2.0;
// Reviewing cuts passages into windows of this length; a window needs this much speech.
constexpr double reviewWindowSeconds = 8.0;
constexpr double leastReviewSpeechSeconds = 1.5;
// Two vectors this alike are the same sample taken twice.
constexpr double sameSampleSimilarity = 0.999999;

TessarynError refusal(const char* sentence) { return TessarynError::configuration(sentence); }

/// A stretch of a track file, in seconds from its start.
struct TrackRange {
  double start = 0;
  double end = 0;
};

TrackRange teachingRange(const Segment& passage, const TrackInfo& track) {
  const double start = passage.start - track.startOffset;
  const double end = std::min(start + teachingWindowSeconds, passage.end - track.startOffset);
  if (!std::isfinite(start) || !std::isfinite(end) || start < 0 || !(end - start >= shortestTeachingSeconds)) {
    throw refusal("Choose a passage with at least three seconds of clear speech.");
  }
  return TrackRange{start, end};
}

std::filesystem::path readableAudioOrRefuse(const std::filesystem::path& sessionFolder, const TrackInfo* track) {
  if (track) {
    if (auto audio = readableTrackAudio(sessionFolder, *track)) return std::move(*audio);
  }
  throw refusal("This passage's audio is no longer available.");
}

/// The sample's vector when the analysis shows enough clear speech of one voice.
const std::vector<float>& teachableVector(const SpeakerSampleAnalysis& analysis) {
  if (analysis.hasOverlap())
    throw refusal("Overlapping speech detected. Choose a passage where this person speaks alone.");
  if (analysis.hasMultipleSpeakers()) throw refusal("Multiple voices detected. Choose a passage with one speaker.");
  if (!(analysis.speechSeconds >= leastTeachingSpeechSeconds) || !analysis.vector) {
    throw refusal("Not enough clear speech to teach a voice. Choose a longer passage.");
  }
  return *analysis.vector;
}

bool sameAudioAndPassages(const Transcript& first, const Transcript& second) {
  return first.segments == second.segments && first.tracks == second.tracks;
}

void requireAcceptedForTeaching(const SpeakerTrainingPolicy::Assessment& assessment) {
  using Kind = SpeakerTrainingPolicy::Assessment::Kind;
  switch (assessment.kind) {
    case Kind::compatible:
      return;
    case Kind::insufficientEvidence:
      throw refusal(
          "This sample does not provide enough evidence to extend the saved voice. Choose a longer, clear passage. "
          "The transcript name can still be saved.");
    case Kind::ambiguous:
      throw refusal("This sample also matches another saved voice. Review the profiles before teaching it.");
    case Kind::competingVoice:
      throw TessarynError::configuration("This sample strongly matches " + assessment.competitor +
                                         ". Review the passage and profiles before teaching it.");
  }
}

/// The act of an earlier teaching of the very same sample, so that teaching a passage twice adds it
/// once; a fresh act otherwise.
Uuid teachingActFor(const SpeakerProfile& profile, const Uuid& transcriptID, const std::vector<float>& unit) {
  const auto earlier = std::ranges::find_if(profile.embeddings, [&](const SpeakerEmbeddingRecord& record) {
    return record.sourceTranscriptID == transcriptID &&
           SpeakerMatcher::cosineSimilarity(record.vector, unit) >= sameSampleSimilarity;
  });
  if (earlier == profile.embeddings.end()) return Uuid::random();
  return earlier->enrollmentID.value_or(Uuid::random());
}

std::set<std::string> flaggedNames(const std::vector<SpeakerProfile>& profiles) {
  std::set<std::string> names;
  for (const auto& finding : SpeakerProfileHealth::findings(profiles)) {
    names.insert(finding.profileName);
    if (const auto* collision = std::get_if<SpeakerProfileHealth::Finding::Collision>(&finding.kind)) {
      names.insert(collision->with);
    }
  }
  return names;
}

SpeakerWindowEvidence rejectedWindow(const SpeakerTurn& window, Status status) {
  return SpeakerWindowEvidence{window.start, window.end, window.speaker, std::nullopt, std::nullopt, std::nullopt, 0, 0,
                               status};
}

std::optional<Status> rejectionOf(const SpeakerSampleAnalysis& analysis) {
  if (analysis.hasOverlap()) return Status::overlappingSpeech;
  if (analysis.speakerCount > 1) return Status::multipleSpeakers;
  if (!(analysis.speechSeconds >= leastReviewSpeechSeconds) || !analysis.vector) return Status::insufficientEvidence;
  return std::nullopt;
}

/// The review of one speaker's passages of one loaded transcript.
class PassageReview {
 public:
  PassageReview(const Transcript& loaded, std::vector<SpeakerProfile> eligible, std::filesystem::path sessionFolder,
                SpeakerSampleExtractor& extractor, double threshold, double margin, std::stop_token stop)
      : loaded_(loaded),
        eligible_(std::move(eligible)),
        flagged_(flaggedNames(eligible_)),
        sessionFolder_(std::move(sessionFolder)),
        overlaps_(loaded),
        extractor_(extractor),
        threshold_(threshold),
        margin_(margin),
        stop_(std::move(stop)) {}

  std::vector<SpeakerWindowEvidence> evidenceOf(std::int64_t index) {
    const Segment& passage = loaded_.segments[static_cast<std::size_t>(index)];
    const TrackInfo* track = overlaps_.trackOf(index);
    const std::filesystem::path audio = readableAudioOrRefuse(sessionFolder_, track);
    const double offset = track->startOffset;
    const std::string cluster = std::to_string(index);
    std::map<std::string, std::string> assignedNames;
    if (const auto* named = std::get_if<speaker::Named>(&passage.speaker)) assignedNames.emplace(cluster, named->_0);

    std::vector<SpeakerWindowEmbedding> kept;
    std::vector<SpeakerWindowEvidence> rejected;
    const SpeakerTurn turn{passage.start - offset, passage.end - offset, cluster};
    for (const auto& window : SpeakerWindowRefinement::windows({turn}, reviewWindowSeconds)) {
      if (overlaps_.overlapsOther(track->kind, index, offset + window.start, offset + window.end)) {
        rejected.push_back(rejectedWindow(window, Status::overlappingSpeech));
        continue;
      }
      auto analysis = extractor_.analyze(audio, window.start, window.end, stop_);
      if (const auto rejection = rejectionOf(analysis)) {
        rejected.push_back(rejectedWindow(window, *rejection));
      } else if (analysis.vector) {
        kept.push_back(SpeakerWindowEmbedding{window, std::move(*analysis.vector)});
      }
    }

    auto evidence = SpeakerWindowEvidence::evaluate({}, kept, eligible_, assignedNames, threshold_, margin_);
    evidence.insert(evidence.end(), rejected.begin(), rejected.end());
    std::ranges::stable_sort(evidence, {}, &SpeakerWindowEvidence::start);
    for (auto& window : evidence) onRecordingClock(window, offset);
    if (evidence.empty()) evidence.push_back(wholePassage(passage, cluster, assignedNames));
    return evidence;
  }

 private:
  void onRecordingClock(SpeakerWindowEvidence& window, double offset) const {
    window.start += offset;
    window.end += offset;
    // A voice with a health finding is no evidence of anything.
    if (window.suggestedName && flagged_.contains(*window.suggestedName)) {
      window.suggestedName.reset();
      window.status = Status::uncertain;
    }
  }

  static SpeakerWindowEvidence wholePassage(const Segment& passage, const std::string& cluster,
                                            const std::map<std::string, std::string>& assignedNames) {
    const auto assigned = assignedNames.find(cluster);
    return SpeakerWindowEvidence{passage.start,
                                 passage.end,
                                 cluster,
                                 assigned == assignedNames.end() ? std::nullopt : std::optional(assigned->second),
                                 std::nullopt,
                                 std::nullopt,
                                 0,
                                 0,
                                 Status::insufficientEvidence};
  }

  const Transcript& loaded_;
  std::vector<SpeakerProfile> eligible_;
  std::set<std::string> flagged_;
  std::filesystem::path sessionFolder_;
  PassageOverlapIndex overlaps_;
  SpeakerSampleExtractor& extractor_;
  double threshold_;
  double margin_;
  std::stop_token stop_;
};

}  // namespace

SpeakerReview::SpeakerReview(TranscriptStore& store, SpeakerProfileStore& profiles, const Clock& clock)
    : store_(store), profiles_(profiles), clock_(clock) {}

Transcript SpeakerReview::markSpeakerMixed(const Uuid& transcriptID, const Speaker& speaker) {
  const Transcript loaded = store_.load(transcriptID);
  const bool speaks =
      std::ranges::any_of(loaded.segments, [&](const Segment& passage) { return passage.speaker == speaker; });
  if (!speaks) throw refusal("This speaker is no longer in the transcript. Reload it.");
  Transcript changed = loaded;
  tessaryn::markSpeakerMixed(changed, speaker);
  changed.updatedAt = clock_.now();
  // Written only over the transcript as loaded, so that an edit made meanwhile is not lost.
  if (!writeIfUnchanged(store_, changed, loaded)) throw refusal("The recording changed. Review the passage again.");
  return changed;
}

Transcript SpeakerReview::renamePassage(const Uuid& transcriptID, std::int64_t segmentIndex, const Segment& expected,
                                        std::string_view name) {
  Transcript loaded = store_.load(transcriptID);
  validatePassage(loaded, segmentIndex, expected);
  const std::string newName(trimmed(name));
  if (newName.empty()) throw refusal("Enter a speaker name.");
  const Segment& passage = loaded.segments[static_cast<std::size_t>(segmentIndex)];
  if (passage.speaker == Speaker{speaker::Named{newName}}) return loaded;

  // The track is found under the old speaker, so that the passage keeps it under the new one.
  const TrackInfo* track = trackInfo(loaded, passage);
  Transcript changed = loaded;
  tessaryn::markSpeakerMixed(changed, passage.speaker);
  Segment& renamed = changed.segments[static_cast<std::size_t>(segmentIndex)];
  renamed.speaker = speaker::Named{newName};
  renamed.sourceTrack = track ? std::optional(track->kind) : std::nullopt;
  if (changed.voiceSnippets) {
    for (auto& clip : *changed.voiceSnippets) {
      if (clip.segmentIndex == segmentIndex && clip.segment == expected) clip.segment = renamed;
    }
  }
  changed.updatedAt = clock_.now();
  if (!writeIfUnchanged(store_, changed, loaded)) throw refusal("The recording changed. Review the passage again.");
  return store_.load(transcriptID);
}

SpeakerProfile SpeakerReview::teachVoice(const Uuid& transcriptID, std::int64_t segmentIndex, const Segment& expected,
                                         SpeakerSampleExtractor& extractor, const std::stop_token& stop) {
  const Transcript loaded = store_.load(transcriptID);
  validatePassage(loaded, segmentIndex, expected);
  const Segment& passage = loaded.segments[static_cast<std::size_t>(segmentIndex)];
  const auto* named = std::get_if<speaker::Named>(&passage.speaker);
  const TrackInfo* track = trackInfo(loaded, passage);
  if (!named || !track || !track->fileName)
    throw refusal("Name this passage and retain its audio before teaching a voice.");

  const TrackRange range = teachingRange(passage, *track);
  const PassageOverlapIndex overlaps(loaded);
  if (overlaps.overlapsOther(track->kind, segmentIndex, passage.start, track->startOffset + range.end)) {
    throw refusal("Choose a passage without overlapping speech.");
  }
  const auto audio = readableAudioOrRefuse(store_.sessionDirectory(transcriptID), track);
  const SpeakerSampleAnalysis analysis = extractor.analyze(audio, range.start, range.end, stop);
  const std::vector<float>& sample = teachableVector(analysis);
  throwIfCancelled(stop);
  if (!sameAudioAndPassages(store_.load(transcriptID), loaded)) {
    throw refusal("The transcript changed during voice extraction. Review it again.");
  }
  const auto normalized = SpeakerMatcher::normalized(sample);
  if (!normalized) throw refusal("This passage did not produce a usable voice sample.");
  const std::vector<float>& unit = *normalized;

  const Date now = clock_.now();
  auto saved = profiles_.profile(named->_0);
  SpeakerProfile profile = saved ? std::move(*saved) : SpeakerProfile::created(named->_0, now);
  requireAcceptedForTeaching(SpeakerTrainingPolicy::assess(unit, profile, profiles_.profiles(), false));
  profile.learn(unit, teachingActFor(profile, transcriptID, unit), transcriptID, loaded.title, now);
  profiles_.save(profile);
  return profile;
}

std::map<std::int64_t, std::vector<SpeakerWindowEvidence>> SpeakerReview::reviewSpeaker(
    const Uuid& transcriptID, const Speaker& speaker, SpeakerSampleExtractor& extractor, double threshold,
    double margin, const std::stop_token& stop) {
  const Transcript loaded = store_.load(transcriptID);
  auto eligible = SpeakerMatcher::eligibleProfiles(profiles_.profiles(), loaded.participants);
  if (eligible.empty()) throw refusal("No voice profiles are available.");
  PassageReview review(loaded, std::move(eligible), store_.sessionDirectory(transcriptID), extractor, threshold, margin,
                       stop);

  std::map<std::int64_t, std::vector<SpeakerWindowEvidence>> evidence;
  for (std::size_t position = 0; position < loaded.segments.size(); ++position) {
    if (loaded.segments[position].speaker != speaker) continue;
    throwIfCancelled(stop);
    const auto index = static_cast<std::int64_t>(position);
    evidence.emplace(index, review.evidenceOf(index));
  }
  if (!sameAudioAndPassages(store_.load(transcriptID), loaded)) {
    throw refusal("The transcript changed during review. Check it again.");
  }
  return evidence;
}

}  // namespace tessaryn
