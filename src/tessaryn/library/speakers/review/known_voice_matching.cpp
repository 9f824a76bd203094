// Belongs to voice_snippet_review.hpp: the recognition of saved voices in a recording, its passages relabelled.

#include <algorithm>
#include <map>
#include <utility>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/library/speakers/fingerprints/passage_fingerprints.hpp"
#include "tessaryn/library/speakers/fingerprints/voice_sample_selection.hpp"
#include "tessaryn/library/speakers/naming/passage_overlap_index.hpp"
#include "tessaryn/library/speakers/naming/speaker_renamer.hpp"
#include "tessaryn/library/speakers/naming/track_audio.hpp"
#include "tessaryn/library/speakers/naming/transcript_speakers.hpp"
#include "tessaryn/library/speakers/profiles/speaker_matcher.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile_health.hpp"
#include "tessaryn/library/speakers/review/canonical_write.hpp"
#include "tessaryn/library/speakers/review/voice_snippet_review.hpp"

namespace tessaryn {
namespace {

// An analysis of a passage's audio is trusted as a sample of one voice only within these bounds.
constexpr double leastSpeechSeconds = 2.0;

bool sameIgnoringCase(std::string_view first, std::string_view second) {
  return lowercased(first) == lowercased(second);
}

bool mayBeRelabelled(const Speaker& speaker) {
  return std::holds_alternative<speaker::Anonymous>(speaker) || std::holds_alternative<speaker::Them>(speaker);
}

/// Whether a health finding stands in the way: one about the wanted voice, or, when every voice is
/// wanted, any finding at all.
bool blocksMatching(const std::vector<SpeakerProfileHealth::Finding>& findings,
                    const std::optional<std::string>& profileName) {
  if (!profileName) return !findings.empty();
  return std::ranges::any_of(findings, [&](const SpeakerProfileHealth::Finding& finding) {
    if (sameIgnoringCase(finding.profileName, *profileName)) return true;
    const auto* collision = std::get_if<SpeakerProfileHealth::Finding::Collision>(&finding.kind);
    return collision && sameIgnoringCase(collision->with, *profileName);
  });
}

std::optional<std::string> matchedName(const std::vector<float>& vector, const std::vector<SpeakerProfile>& profiles,
                                       double threshold, double margin) {
  const auto matches = SpeakerMatcher::match({{"passage", vector}}, profiles, threshold, margin);
  const auto found = matches.find("passage");
  if (found == matches.end()) return std::nullopt;
  return found->second.name;
}

bool isTrustedAnalysis(const SpeakerSampleAnalysis& analysis) {
  return analysis.overlapSeconds < SpeakerSampleAnalysis::overlapLimitSeconds && analysis.speakerCount <= 1 &&
         analysis.speechSeconds >= leastSpeechSeconds && analysis.vector.has_value();
}

/// The recognition of saved voices in one loaded recording. Every decision is made on the
/// transcript as loaded, so relabelling one passage never changes whether another qualifies.
class KnownVoiceMatching {
 public:
  KnownVoiceMatching(const Transcript& loaded, std::vector<SpeakerProfile> eligible,
                     std::filesystem::path sessionFolder, bool evidenceUsable, SpeakerSampleExtractor& extractor,
                     double threshold, double margin, std::stop_token stop)
      : loaded_(loaded),
        eligible_(std::move(eligible)),
        sessionFolder_(std::move(sessionFolder)),
        evidenceUsable_(evidenceUsable),
        overlaps_(loaded),
        fingerprints_(evidenceUsable && loaded.passageFingerprints ? &*loaded.passageFingerprints : nullptr),
        extractor_(extractor),
        threshold_(threshold),
        margin_(margin),
        stop_(std::move(stop)) {
    if (evidenceUsable_ && loaded.voiceSnippets) {
      for (const auto& clip : *loaded.voiceSnippets) clipsByPassage_[clip.segmentIndex].push_back(&clip);
    }
  }

  /// The name of the saved voice heard in the passage, from the best evidence it has.
  std::optional<std::string> recognisedIn(std::int64_t index) {
    if (const PassageFingerprint* fingerprint = fingerprints_.find(index, loaded_)) {
      // A fingerprint that does not name one voice settles it: clip and audio are not consulted.
      return recognizedName(*fingerprint, eligible_, threshold_, margin_);
    }
    if (!VoiceSampleSelection::isClearPassage(index, loaded_, overlaps_)) return std::nullopt;
    if (const VoiceSnippet* clip = reviewClipOf(index))
      return matchedName(clip->vector, eligible_, threshold_, margin_);
    return fromAudio(index);
  }

 private:
  const VoiceSnippet* reviewClipOf(std::int64_t index) const {
    const auto group = clipsByPassage_.find(index);
    if (group == clipsByPassage_.end()) return nullptr;
    const Segment& passage = loaded_.segments[static_cast<std::size_t>(index)];
    for (const VoiceSnippet* clip : group->second) {
      if (!clip->dismissed && clip->segment == passage) return clip;
    }
    return nullptr;
  }

  std::optional<std::string> fromAudio(std::int64_t index) {
    const TrackInfo* track = overlaps_.trackOf(index);
    if (!track) return std::nullopt;
    const auto audio = readableTrackAudio(sessionFolder_, *track);
    if (!audio) return std::nullopt;
    const Segment& passage = loaded_.segments[static_cast<std::size_t>(index)];
    const auto analysis =
        extractor_.analyze(*audio, passage.start - track->startOffset, passage.end - track->startOffset, stop_);
    if (!isTrustedAnalysis(analysis) || !analysis.vector) return std::nullopt;
    return matchedName(*analysis.vector, eligible_, threshold_, margin_);
  }

  const Transcript& loaded_;
  std::vector<SpeakerProfile> eligible_;
  std::filesystem::path sessionFolder_;
  bool evidenceUsable_;
  PassageOverlapIndex overlaps_;
  PassageFingerprintLookup fingerprints_;
  std::map<std::int64_t, std::vector<const VoiceSnippet*>> clipsByPassage_;
  SpeakerSampleExtractor& extractor_;
  double threshold_;
  double margin_;
  std::stop_token stop_;
};

/// Gives the passage at `index` of the working copy the recognised name, keeping it on its track;
/// its diarization key's voice data becomes mixed, and its review clip is named.
void relabel(Transcript& working, const Transcript& loaded, std::int64_t index, const std::string& name) {
  const Segment& before = loaded.segments[static_cast<std::size_t>(index)];
  const TrackInfo* track = trackInfo(loaded, before);
  Segment& passage = working.segments[static_cast<std::size_t>(index)];
  passage.speaker = speaker::Named{name};
  passage.sourceTrack = track ? std::optional(track->kind) : std::nullopt;
  if (const auto key = SpeakerRenamer::speakerKey(before.speaker, loaded.speakerNames)) {
    if (working.speakerEmbeddings) working.speakerEmbeddings->erase(*key);
    if (working.confirmedSpeakers) working.confirmedSpeakers->erase(*key);
    if (!working.mixedSpeakerKeys) working.mixedSpeakerKeys.emplace();
    working.mixedSpeakerKeys->insert(*key);
  }
  if (!working.voiceSnippets) return;
  const auto clip = std::ranges::find_if(*working.voiceSnippets, [&](const VoiceSnippet& candidate) {
    return candidate.segmentIndex == index && candidate.segment == before;
  });
  if (clip != working.voiceSnippets->end()) clip->name = name;
}

/// The clips that carry a name after the write; their audio is no longer needed.
std::vector<VoiceSnippet> namedClips(const Transcript& loaded, const Transcript& saved) {
  std::vector<VoiceSnippet> named;
  if (!loaded.voiceSnippets || !saved.voiceSnippets) return named;
  for (const auto& clip : *loaded.voiceSnippets) {
    const auto counterpart = std::ranges::find(*saved.voiceSnippets, clip.id, &VoiceSnippet::id);
    if (counterpart != saved.voiceSnippets->end() && counterpart->name) named.push_back(clip);
  }
  return named;
}

}  // namespace

std::int64_t VoiceSnippetReview::matchKnownVoices(const Uuid& transcriptID,
                                                  const std::optional<std::string>& profileName,
                                                  SpeakerProfileStore& profiles, SpeakerSampleExtractor& extractor,
                                                  double threshold, double margin, std::int64_t retentionDays, Date now,
                                                  const std::stop_token& stop) {
  const Transcript loaded = store_.load(transcriptID);
  auto eligible = SpeakerMatcher::eligibleProfiles(profiles.profiles(), loaded.participants);
  if (blocksMatching(SpeakerProfileHealth::findings(eligible), profileName)) {
    throw TessarynError::configuration("Check this voice profile before updating recordings.");
  }
  KnownVoiceMatching matching(loaded, std::move(eligible), store_.sessionDirectory(transcriptID),
                              isWithinVoiceRetention(loaded, retentionDays, now), extractor, threshold, margin, stop);

  Transcript working = loaded;
  std::int64_t relabelled = 0;
  for (std::size_t position = 0; position < loaded.segments.size(); ++position) {
    if (!mayBeRelabelled(loaded.segments[position].speaker)) continue;
    throwIfCancelled(stop);
    const auto index = static_cast<std::int64_t>(position);
    const auto name = matching.recognisedIn(index);
    if (!name || (profileName && !sameIgnoringCase(*name, *profileName))) continue;
    relabel(working, loaded, index, *name);
    ++relabelled;
  }
  if (relabelled == 0) return 0;

  working.updatedAt = clock_.now();
  if (!store_.saveIfUnchanged(working, loaded)) {
    throw TessarynError::configuration("The recording changed during voice matching. Try again.");
  }
  deleteClipFiles(namedClips(loaded, working), transcriptID);
  return relabelled;
}

}  // namespace tessaryn
