#pragma once

#include <cstdint>

#include "tessaryn/library/model/segment.hpp"
#include "tessaryn/library/model/speaker.hpp"
#include "tessaryn/library/model/speaker_key_set.hpp"
#include "tessaryn/library/model/track_info.hpp"
#include "tessaryn/library/model/transcript.hpp"

// The speaker rules of a transcript that every voice feature shares. None touches a store.
namespace tessaryn {

/// The recorded track that holds a passage's audio, or none: the first track of the passage's
/// `sourceTrack`; without one, the first microphone track for `me` and the first system-audio track
/// for anyone else, and failing that the only track when there is exactly one. Times in the track
/// file are transcript times minus its `startOffset`.
const TrackInfo* trackInfo(const Transcript& transcript, const Segment& passage);

/// The keys under which the transcript keeps a speaker's voice data: an anonymous speaker's label;
/// for a named speaker every key whose saved name is exactly that name, or "named:" and the name
/// when none is; "track:microphone" for `me` and "track:systemAudio" for `them`.
SpeakerKeySet speakerKeys(const Transcript& transcript, const Speaker& speaker);

/// Whether any of the speaker's keys is marked mixed.
bool isSpeakerMixed(const Transcript& transcript, const Speaker& speaker);

/// Drops the speaker's voice embeddings and confirmations and marks its keys mixed. Maps and sets
/// that are absent stay absent, but for the mixed set, which is created.
void markSpeakerMixed(Transcript& transcript, const Speaker& speaker);

/// Throws `TessarynError::configuration` with "This passage changed. Reload the transcript before
/// editing it." unless the passage at `index` is equal, in every field, to `expected`.
void validatePassage(const Transcript& transcript, std::int64_t index, const Segment& expected);

/// The passage at `index`, or nothing when the index lies outside the transcript.
const Segment* passageAt(const Transcript& transcript, std::int64_t index);

}  // namespace tessaryn
