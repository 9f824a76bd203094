#include "tessaryn/library/speakers/naming/transcript_speakers.hpp"

#include <algorithm>
#include <string>

#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

const TrackInfo* firstTrackOf(const Transcript& transcript, TrackKind kind) {
  const auto found = std::ranges::find(transcript.tracks, kind, &TrackInfo::kind);
  return found == transcript.tracks.end() ? nullptr : &*found;
}

}  // namespace

const TrackInfo* trackInfo(const Transcript& transcript, const Segment& passage) {
  if (passage.sourceTrack) return firstTrackOf(transcript, *passage.sourceTrack);
  const TrackKind kind =
      std::holds_alternative<speaker::Me>(passage.speaker) ? TrackKind::microphone : TrackKind::systemAudio;
  if (const TrackInfo* track = firstTrackOf(transcript, kind)) return track;
  return transcript.tracks.size() == 1 ? &transcript.tracks.front() : nullptr;
}

SpeakerKeySet speakerKeys(const Transcript& transcript, const Speaker& speaker) {
  if (std::holds_alternative<speaker::Me>(speaker)) return {"track:microphone"};
  if (std::holds_alternative<speaker::Them>(speaker)) return {"track:systemAudio"};
  if (const auto* anonymous = std::get_if<speaker::Anonymous>(&speaker)) return {anonymous->_0};
  const std::string& name = std::get<speaker::Named>(speaker)._0;
  SpeakerKeySet keys;
  if (transcript.speakerNames) {
    for (const auto& [key, savedName] : *transcript.speakerNames) {
      if (savedName == name) keys.insert(key);
    }
  }
  if (keys.empty()) keys.insert("named:" + name);
  return keys;
}

bool isSpeakerMixed(const Transcript& transcript, const Speaker& speaker) {
  if (!transcript.mixedSpeakerKeys) return false;
  const SpeakerKeySet keys = speakerKeys(transcript, speaker);
  return std::ranges::any_of(keys, [&](const std::string& key) { return transcript.mixedSpeakerKeys->contains(key); });
}

void markSpeakerMixed(Transcript& transcript, const Speaker& speaker) {
  const SpeakerKeySet keys = speakerKeys(transcript, speaker);
  SpeakerKeySet mixed = transcript.mixedSpeakerKeys.value_or(SpeakerKeySet{});
  for (const std::string& key : keys) {
    if (transcript.speakerEmbeddings) transcript.speakerEmbeddings->erase(key);
    if (transcript.confirmedSpeakers) transcript.confirmedSpeakers->erase(key);
    mixed.insert(key);
  }
  transcript.mixedSpeakerKeys = std::move(mixed);
}

const Segment* passageAt(const Transcript& transcript, std::int64_t index) {
  if (index < 0 || index >= std::ssize(transcript.segments)) return nullptr;
  return &transcript.segments[static_cast<std::size_t>(index)];
}

void validatePassage(const Transcript& transcript, std::int64_t index, const Segment& expected) {
  const Segment* stored = passageAt(transcript, index);
  if (!stored || *stored != expected) {
    throw TessarynError::configuration("This passage changed. Reload the transcript before editing it.");
  }
}

}  // namespace tessaryn
