#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/model/participant.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/recording/recording_pipeline.hpp"

// Edits of a saved meeting that export it again (attendees, title), and the purges of old audio and
// voice data. Every edit writes its final state by compare-and-write and refuses to overwrite a
// transcript that another writer changed meanwhile. With `dryRun` each computes its result and
// saves, exports and deletes nothing. Imported chats are never purged.

namespace tessaryn {

struct TranscriptRenameReport {
  Uuid id;
  std::string oldTitle;
  std::string newTitle;
  std::vector<std::string> written;         ///< Export locations written (unchanged title: the current ones).
  std::vector<std::string> removed;         ///< Old notes deleted (dry run: every current location).
  std::vector<std::string> keptUnverified;  ///< Old notes left: not provably this transcript's.
  Transcript transcript;

  bool titleUnchanged() const { return oldTitle == newTitle; }
  bool operator==(const TranscriptRenameReport&) const = default;
};

struct AudioPurgeResult {
  Uuid id;
  std::string title;
  std::int64_t ageInDays = 0;  ///< Whole days since the recording started.
  std::int64_t bytesFreed = 0;

  bool operator==(const AudioPurgeResult&) const = default;
};

/// The attendees trimmed, without blank names, each person once (by e-mail address, else by name,
/// without regard to letter case), in the order given.
std::vector<Participant> normalizedParticipants(const std::vector<Participant>& attendees);

/// Replaces the attendees and exports the meeting again to every destination.
Transcript setAttendees(const RecordingPipeline& pipeline, const Uuid& id, const std::vector<Participant>& attendees,
                        bool dryRun, const std::stop_token& stop = {});
/// Gives the meeting the trimmed title, exports it again and deletes the notes the old title left,
/// but only those that provably belong to this transcript, lie in a configured export folder and
/// were not just rewritten, and only for destinations whose new export succeeded.
TranscriptRenameReport renameTranscript(const RecordingPipeline& pipeline, const Uuid& id, std::string_view title,
                                        bool dryRun, const std::stop_token& stop = {});
/// Removes the audio of finished recordings at least `days` old (the configured limit when absent;
/// nothing without one).
std::vector<AudioPurgeResult> purgeExpiredAudio(const RecordingPipeline& pipeline, std::optional<std::int64_t> days,
                                                const std::set<Uuid>& excluding, bool dryRun);
/// Clears the voice data of recordings older than the voice retention period; says how many.
std::int64_t purgeExpiredVoiceFingerprints(const RecordingPipeline& pipeline, const std::set<Uuid>& excluding,
                                           bool dryRun);
/// Processes, exports and finishes one recording.
Transcript processAndExport(RecordingPipeline& pipeline, const Uuid& id, const TranscriptionOptions& options,
                            const std::stop_token& stop = {});

}  // namespace tessaryn
