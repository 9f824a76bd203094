#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile_store.hpp"

/// Setting up a saved voice from a text read aloud. The host application records the reading (one
/// channel of 32-bit float samples at 16 kHz, full scale ±1), asks for it to be checked, makes a
/// 256-value embedding of it and hands that to `enroll`. Profiles with such records may be matched
/// even when their owner is not among a meeting's participants.
namespace tessaryn::VoiceEnrollment {

inline constexpr std::string_view prompt =
    "This is a sample of my natural speaking voice. Today I am checking the sound of my microphone. I will speak "
    "clearly and at a comfortable pace, as I would during a conversation. Some days we discuss plans, ask questions, "
    "and share ideas. Other days we review the work we have finished and decide what to do next. I can pause briefly "
    "between sentences, then continue speaking in my usual voice.";
/// The quiet lead-in over which the noise floor is measured.
inline constexpr double initialCheckSeconds = 1.5;
/// A length inside the accepted 20 to 40 s, for the recording screen.
inline constexpr double recordingSeconds = 30.0;
inline constexpr double sampleRate = 16000.0;
inline constexpr std::size_t embeddingLength = 256;

/// Throws `TessarynError::invalidAudio` with the first problem found: a length outside 20 to 40 s
/// or a sample that is not finite, clipping, too quiet a voice, or too much background sound.
void validateRecording(std::span<const float> samples);

/// The root mean square of samples [begin, end), in double precision; the sum is divided by 1 when
/// the range holds fewer than two samples.
double rootMeanSquare(std::span<const float> samples, std::size_t begin, std::size_t end);

/// Adds the embedding to the profile of `name` (a new one when none bears it) as a record titled
/// "Voice setup (<label>)" of the act `enrollmentID`, keeping the newest ten, and saves it. A repeated
/// act returns the profile unchanged without writing. Throws `TessarynError::configuration` when the
/// name is blank or the embedding unusable, when the sample disagrees with the profile's own
/// voice, or when it already matches another saved voice; store errors pass on. Writes last.
SpeakerProfile enroll(std::span<const float> embedding, std::string_view name, std::string_view label,
                      const Uuid& enrollmentID, SpeakerProfileStore& store, Date date);

}  // namespace tessaryn::VoiceEnrollment
