#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/time_zone.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/model/audio_track_source.hpp"
#include "tessaryn/library/model/destination.hpp"
#include "tessaryn/library/model/participant.hpp"
#include "tessaryn/library/model/retention_config.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/model/transcript_store.hpp"
#include "tessaryn/library/model/transcription_engine.hpp"
#include "tessaryn/library/model/transcription_options.hpp"
#include "tessaryn/library/recording/recording_pipeline_settings.hpp"

namespace tessaryn {

struct EchoFixReport;
struct SpeakerRenameReport;
struct SpeakerConfirmReport;
struct SpeakerRelabelReport;
struct TranscriptRenameReport;
struct AudioPurgeResult;

/// One track of audio to import: an existing WAV file and where it starts in the recording.
struct ImportedTrack {
  TrackKind kind = TrackKind::microphone;
  std::filesystem::path file;
  double startOffset = 0;  ///< Seconds from the recording's start.
};

/// The meeting-recording service: capture through audio sources, processing of a recorded
/// transcript (transcription, echo handling, speakers, fingerprints), export and audio retention.
/// The heavy lifting is done by collaborators; this class holds them and the capture state, and
/// each operation is written out in a file of its own.
///
/// What callers may rely on:
/// - One operation at a time: the pipeline has no lock and no thread. The processing queue gives
///   every job a pipeline of its own.
/// - Every timestamp it writes comes from `now`; notes are stamped in `timeZone`.
/// - Processing saves once, at its end, and only when the stored transcript is still the one it
///   loaded; every earlier failure leaves the store as it was.
/// - Long operations block, honour `stop` between steps (throwing `Cancelled`) and hand it on to
///   the collaborators.
class RecordingPipeline {
 public:
  /// The shortest track, in seconds, that speaker separation accepts.
  static constexpr double minimumDiarizationSeconds = 10.0;

  RecordingPipeline(std::shared_ptr<TranscriptStore> store, std::shared_ptr<TranscriptionEngine> engine,
                    std::vector<std::shared_ptr<Destination>> destinations, RetentionConfig retention, bool storageOnly,
                    TimeZone timeZone, std::function<Date()> now);

  RecordingPipelineSettings settings;

  TranscriptStore& store() const { return *store_; }
  TranscriptionEngine& engine() const { return *engine_; }
  const std::vector<std::shared_ptr<Destination>>& destinations() const { return destinations_; }
  const RetentionConfig& retention() const { return retention_; }
  bool storageOnly() const { return storageOnly_; }
  const TimeZone& timeZone() const { return timeZone_; }
  Date now() const { return now_(); }

  // Capture.

  /// Saves a new transcript without an end time, marks its session folder as owned by this process
  /// and starts every source into "mic.wav" or "system.wav" there, in order. When a source fails to
  /// start, those started before it are stopped and the marker released; the transcript stays.
  Uuid start(std::string title, CaptureDevice device, const std::vector<std::shared_ptr<AudioTrackSource>>& sources,
             std::vector<Participant> participants, const std::stop_token& stop = {});
  /// Gives the recording being captured the trimmed title; saves nothing when it has it already.
  void renameActiveRecording(std::string_view title);
  /// Stops every source (all of them, also after one fails), records the tracks and the end time
  /// and saves. Any failure ends the capture with the transcript stored as it was at start.
  Transcript stop(const std::stop_token& stop = {});
  /// Copies existing WAV files into a new finished recording with the given id and saves it.
  Uuid importAudio(std::string title, CaptureDevice device, Date startedAt, std::vector<Participant> participants,
                   const std::vector<ImportedTrack>& tracks, const Uuid& id);

  std::optional<Uuid> activeTranscriptID() const { return activeTranscriptID_; }
  const std::optional<std::filesystem::path>& captureOwner() const { return captureOwner_; }
  std::size_t activeSourceCount() const { return activeSources_.size(); }

  // Processing, export and retention.

  /// Turns the recorded tracks into the transcript's passages and saves it. A transcript that
  /// needs no processing (its audio is gone and it has passages) is returned as stored, unsaved.
  Transcript process(const Uuid& id, const TranscriptionOptions& options, const std::stop_token& stop = {});
  /// Exports the stored transcript to every destination in order and saves their records. When
  /// some fail, the others' records are still saved and the failures are thrown together
  /// (`TessarynError::destinationFailed`). With `skipsDuplicates`, a record equal in destination and
  /// location to one held already is not added, and an unchanged transcript is not saved.
  Transcript exportTranscript(const Uuid& id, const std::stop_token& stop = {}, bool skipsDuplicates = false);
  /// After export: refuses to go on while wanted passage fingerprints are incomplete, then removes
  /// the audio when the retention settings ask for it.
  Transcript finishAfterExport(const Uuid& id);

  // Edits of saved transcripts and purges; each is written out with its rules in its own file
  // (speaker_edits.hpp, speaker_relabelling.hpp, transcript_edits.hpp).

  EchoFixReport fixEcho(const Uuid& id, std::optional<double> overlapThreshold, bool dryRun) const;
  SpeakerRenameReport renameSpeaker(const Uuid& id, std::string_view typed, std::string_view name, bool dryRun) const;
  SpeakerConfirmReport confirmSpeakers(const Uuid& id, const std::vector<std::string>& names, bool dryRun) const;
  SpeakerRelabelReport relabelSpeakers(const Uuid& id, bool dryRun,
                                       const std::optional<std::string>& name = std::nullopt) const;
  Transcript setAttendees(const Uuid& id, const std::vector<Participant>& attendees, bool dryRun,
                          const std::stop_token& stop = {}) const;
  TranscriptRenameReport renameTranscript(const Uuid& id, std::string_view title, bool dryRun,
                                          const std::stop_token& stop = {}) const;
  std::vector<AudioPurgeResult> purgeExpiredAudio(std::optional<std::int64_t> days, const std::set<Uuid>& excluding,
                                                  bool dryRun) const;
  std::int64_t purgeExpiredVoiceFingerprints(const std::set<Uuid>& excluding, bool dryRun) const;
  Transcript processAndExport(const Uuid& id, const TranscriptionOptions& options, const std::stop_token& stop = {});

  // Shared by the operations.

  /// Appends "yyyy-MM-dd HH:mm:ss text", stamped now in `timeZone`, to the transcript's notes.
  void appendProcessingNote(std::string_view text, Transcript& transcript) const;
  /// Passes the line to `settings.progress` when there is one.
  void report(const std::string& line) const;
  /// Compare and write: saves `transcript` only when the stored one is still `expected`;
  /// otherwise throws `TessarynError::configuration` with `refusal`.
  void saveIfUnchanged(const Transcript& transcript, const Transcript& expected, std::string_view refusal) const;

 private:
  void resetCaptureState();

  std::shared_ptr<TranscriptStore> store_;
  std::shared_ptr<TranscriptionEngine> engine_;
  std::vector<std::shared_ptr<Destination>> destinations_;
  RetentionConfig retention_;
  bool storageOnly_ = false;
  TimeZone timeZone_;
  std::function<Date()> now_;

  std::vector<std::shared_ptr<AudioTrackSource>> activeSources_;
  std::optional<Uuid> activeTranscriptID_;
  std::optional<std::filesystem::path> captureOwner_;
};

}  // namespace tessaryn
