// Belongs to voice_snippet_review.hpp: finding voices and more samples, naming a clip and dismissing one.

#include <algorithm>
#include <utility>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/on_failure.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/path_components.hpp"
#include "tessaryn/foundation/text/white_space.hpp"
#include "tessaryn/library/speakers/naming/passage_overlap_index.hpp"
#include "tessaryn/library/speakers/naming/track_audio.hpp"
#include "tessaryn/library/speakers/naming/transcript_speakers.hpp"
#include "tessaryn/library/speakers/profiles/speaker_training_policy.hpp"
#include "tessaryn/library/speakers/review/canonical_write.hpp"
#include "tessaryn/library/speakers/review/speaker_review.hpp"
#include "tessaryn/library/speakers/review/voice_snippet_review.hpp"

namespace tessaryn {
namespace {

TessarynError refusal(const char* sentence) { return TessarynError::configuration(sentence); }

std::size_t pendingClipsOf(const Transcript& transcript) {
  if (!transcript.voiceSnippets) return 0;
  return static_cast<std::size_t>(std::ranges::count_if(*transcript.voiceSnippets, &VoiceSnippet::isPending));
}

bool hasReadableTrackAudio(const Transcript& transcript, const std::filesystem::path& sessionFolder) {
  return std::ranges::any_of(
      transcript.tracks, [&](const TrackInfo& track) { return readableTrackAudio(sessionFolder, track).has_value(); });
}

/// The clip with the id when it still awaits review.
const VoiceSnippet* pendingClip(const Transcript& transcript, const Uuid& clipID) {
  if (!transcript.voiceSnippets) return nullptr;
  const auto& clips = *transcript.voiceSnippets;
  const auto found =
      std::ranges::find_if(clips, [&](const VoiceSnippet& clip) { return clip.id == clipID && clip.isPending(); });
  return found == clips.end() ? nullptr : &*found;
}

/// Refuses unless the clip's passage and track are still the ones it was cut from.
void requireClipPassageUnchanged(const Transcript& transcript, const VoiceSnippet& clip) {
  const Segment* passage = passageAt(transcript, clip.segmentIndex);
  const TrackInfo* track = passage ? trackInfo(transcript, clip.segment) : nullptr;
  const bool unchanged = passage && *passage == clip.segment && track && track->kind == clip.track &&
                         track->startOffset == clip.trackOffset;
  if (!unchanged) throw refusal("This passage changed. Dismiss this clip and review the recording.");
}

void requireNoOverlappingVoice(const Transcript& transcript, const VoiceSnippet& clip) {
  const Segment& passage = transcript.segments[static_cast<std::size_t>(clip.segmentIndex)];
  const PassageOverlapIndex overlaps(transcript);
  const TrackInfo* track = overlaps.trackOf(clip.segmentIndex);
  if (track && overlaps.overlapsOther(track->kind, clip.segmentIndex, passage.start, passage.end)) {
    throw refusal("This passage now overlaps another voice. Dismiss the clip.");
  }
}

/// The transcript with the clip of that id named. The clip is found by its id, not its place: another
/// writer may have changed the list since it was read; a clip that is gone is refused.
Transcript withClipNamed(Transcript transcript, const Uuid& clipID, const std::string& name) {
  if (transcript.voiceSnippets) {
    auto& clips = *transcript.voiceSnippets;
    if (const auto clip = std::ranges::find(clips, clipID, &VoiceSnippet::id); clip != clips.end()) {
      clip->name = name;
      return transcript;
    }
  }
  throw refusal("The recording changed. The clip is kept for review.");
}

void requireTeachable(const SpeakerTrainingPolicy::Assessment& assessment) {
  if (auto message = assessment.clipMessage()) throw TessarynError::configuration(std::move(*message));
}

}  // namespace

std::int64_t VoiceSnippetReview::findVoices(const Uuid& transcriptID, SpeakerSampleExtractor& extractor,
                                            std::int64_t retentionDays, Date now, const std::stop_token& stop) {
  const Transcript read = store_.load(transcriptID);
  if (!isWithinVoiceRetention(read, retentionDays, now) || read.voiceSnippets) return 0;
  const auto made = extractSnippets(read, extractor, std::nullopt, false, std::nullopt, stop);
  Transcript changed = read;
  changed.voiceSnippets = made;
  {
    const OnFailure removeClips([&] { deleteClipFiles(made, transcriptID); });
    if (!store_.saveIfUnchanged(changed, read)) throw refusal("The recording changed while finding voices. Try again.");
  }
  return std::ssize(made);
}

std::int64_t VoiceSnippetReview::findMoreSamples(const Uuid& transcriptID, SpeakerSampleExtractor& extractor,
                                                 const std::optional<Speaker>& speaker, std::int64_t retentionDays,
                                                 Date now, const std::stop_token& stop) {
  const Transcript read = store_.load(transcriptID);
  if (!isWithinVoiceRetention(read, retentionDays, now))
    throw refusal("The recording's voice fingerprints have expired.");
  if (pendingClipsOf(read) >= maximumPendingClips) {
    throw refusal("Review or dismiss some of this recording's 12 samples before finding more.");
  }
  if (!hasReadableTrackAudio(read, store_.sessionDirectory(transcriptID))) {
    throw refusal(
        "The original audio is no longer available. Existing clips can still be reviewed; fingerprints cannot "
        "recreate audio.");
  }
  const auto made = extractSnippets(read, extractor, std::nullopt, true, speaker, stop);
  if (made.empty()) return 0;
  Transcript changed = read;
  changed.voiceSnippets = read.voiceSnippets.value_or(std::vector<VoiceSnippet>{});
  changed.voiceSnippets->insert(changed.voiceSnippets->end(), made.begin(), made.end());
  {
    const OnFailure removeClips([&] { deleteClipFiles(made, transcriptID); });
    throwIfCancelled(stop);
    if (!store_.saveIfUnchanged(changed, read))
      throw refusal("The recording changed while finding samples. Try again.");
  }
  return std::ssize(made);
}

std::optional<SpeakerProfile> VoiceSnippetReview::nameClip(const Uuid& transcriptID, const Uuid& clipID,
                                                           std::string_view name, bool teach,
                                                           SpeakerProfileStore& profiles, std::int64_t retentionDays,
                                                           Date now, bool acceptsWeakMatch) {
  const Transcript read = store_.load(transcriptID);
  if (!isWithinVoiceRetention(read, retentionDays, now)) {
    throw refusal("This review clip has expired. Its transcript labels and taught profiles are kept.");
  }
  const VoiceSnippet* pending = pendingClip(read, clipID);
  if (!pending) throw refusal("This passage changed. Dismiss this clip and review the recording.");
  const VoiceSnippet clip = *pending;
  requireClipPassageUnchanged(read, clip);
  requireNoOverlappingVoice(read, clip);
  const std::string_view typed = trimmed(name);
  if (typed.empty()) throw refusal("Enter or choose a name.");

  auto saved = profiles.profile(typed);
  SpeakerProfile profile = saved ? std::move(*saved) : SpeakerProfile::created(typed, clock_.now());
  if (teach) {
    if (!isReadableFile(clipFile(clip, transcriptID))) {
      throw refusal("The review clip is missing. Keep the name without teaching this voice.");
    }
    requireTeachable(SpeakerTrainingPolicy::assess(clip.vector, profile, profiles.profiles(), acceptsWeakMatch));
  }

  // The passage's name is written first, with its own checks; a taught profile is saved next.
  SpeakerReview review(store_, profiles, clock_);
  const Transcript renamed = review.renamePassage(transcriptID, clip.segmentIndex, clip.segment, profile.name);
  if (teach) {
    profile.learn(clip.vector, clip.id, transcriptID, renamed.title, clock_.now());
    profiles.save(profile);
  }

  const Transcript changed = withClipNamed(renamed, clipID, profile.name);
  if (!store_.saveIfUnchanged(changed, renamed)) throw refusal("The recording changed. The clip is kept for review.");
  deleteClipFiles({clip}, transcriptID);
  if (teach) return profile;
  return std::nullopt;
}

void VoiceSnippetReview::dismissClip(const Uuid& transcriptID, const Uuid& clipID) {
  const Transcript read = store_.load(transcriptID);
  if (!read.voiceSnippets) return;
  Transcript changed = read;
  const auto clip = std::ranges::find(*changed.voiceSnippets, clipID, &VoiceSnippet::id);
  if (clip == changed.voiceSnippets->end()) return;
  clip->dismissed = true;
  const VoiceSnippet& dismissed = *clip;
  if (!store_.saveIfUnchanged(changed, read)) throw refusal("The recording changed. Try dismissing the clip again.");
  deleteClipFiles({dismissed}, transcriptID);
}

}  // namespace tessaryn
