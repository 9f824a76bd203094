#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/library/model/participant.hpp"
#include "tessaryn/library/model/segment.hpp"
#include "tessaryn/library/model/speaker.hpp"
#include "tessaryn/library/model/speaker_key_set.hpp"
#include "tessaryn/library/model/track_kind.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/speakers/naming/speaker_summary.hpp"

/// Pure functions over a transcript's passages for the speaker screens and the speaker edits: who
/// speaks, with counts, talk time and sample texts; a speaker's passages as playable samples; a
/// typed name resolved to a speaker; renaming (onto a name another speaker bears, which merges the
/// two); and the speaker keys of per-speaker voice data.
namespace tessaryn::SpeakerRenamer {

/// A passage of one speaker that can be played from its track's audio file.
struct SpeakerSample {
  std::string text;  ///< Trimmed, never empty.
  TrackKind track = TrackKind::microphone;
  double start = 0;           ///< Seconds into the track file, never below 0.
  double recordingStart = 0;  ///< Seconds on the recording's clock.
  double duration = 0;        ///< Never below 0.
  std::int64_t index = 0;     ///< The passage's position in the transcript.

  SpeakerSample(std::string text, TrackKind track, double start, std::optional<double> recordingStart, double duration,
                std::int64_t index);

  /// "mm:ss", or "h:mm:ss" from an hour on, of `recordingStart`; "--:--" for a time that is not
  /// finite, is negative or is too large.
  std::string timeLabel() const;

  bool operator==(const SpeakerSample&) const = default;
};

/// One summary per distinct speaker in order of first appearance (passages taken by start), each
/// with up to `sampleLimit` of its longest non-blank texts.
std::vector<SpeakerSummary> summaries(const std::vector<Segment>& passages, std::int64_t sampleLimit);

/// Up to `limit` passages of the speaker, longest text first, with the track that holds their audio.
/// Empty when the transcript has no track.
std::vector<SpeakerSample> samples(const Speaker& speaker, const Transcript& transcript, std::int64_t limit);

/// The speaker of the passages that a typed text names: by label ("Speaker 3", "Me"), by key ("3",
/// "them") or as "speaker3", without letter case. Nothing for a blank text or no match.
std::optional<Speaker> resolveSpeaker(std::string_view typed, const std::vector<Segment>& passages);

/// The passages with every passage of `speaker` given the trimmed name, and how many changed. A
/// blank name, or the name the speaker already bears exactly, changes nothing.
struct Renaming {
  std::vector<Segment> passages;
  std::int64_t changed = 0;
};
Renaming renameSpeaker(const std::vector<Segment>& passages, const Speaker& speaker, std::string_view newName);

/// One key of a speaker's voice data: an anonymous speaker's label; for a named speaker the
/// smallest key whose saved name matches without letter case; nothing for `me`, `them` or no match.
std::optional<std::string> speakerKey(const Speaker& speaker,
                                      const std::optional<std::map<std::string, std::string>>& speakerNames);

/// The named speakers that `speakerNames` accounts for and whose key is not confirmed.
std::vector<SpeakerSummary> unconfirmedNamedSpeakers(
    const std::vector<Segment>& passages, const std::optional<std::map<std::string, std::string>>& speakerNames,
    const std::optional<SpeakerKeySet>& confirmedSpeakers);

/// The summary key of a speaker: its label, its name, "me" or "them".
std::string key(const Speaker& speaker);

/// The trimmed names of the participants other than the user, each name once whatever its case.
std::vector<std::string> participantNames(const std::vector<Participant>& participants);

}  // namespace tessaryn::SpeakerRenamer
