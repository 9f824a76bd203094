#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/library/model/engine_segment.hpp"
#include "tessaryn/library/model/speaker_attribution_options.hpp"
#include "tessaryn/library/model/transcript.hpp"
#include "tessaryn/library/model/transcription_options.hpp"
#include "tessaryn/library/recording/processing_progress.hpp"
#include "tessaryn/library/recording/recording_pipeline.hpp"

// The stages of one processing run, each in a file of its own. `RecordingPipeline::process` calls
// them in order on one `ProcessingRun`; a failing stage throws and nothing is saved.

namespace tessaryn {

/// One track's transcription in memory; its checkpoint is a `TranscriptionProgress`.
struct TrackTranscription {
  TrackKind kind = TrackKind::microphone;
  std::filesystem::path file;           ///< What was transcribed: the echo-cancelled microphone file when there is one.
  double duration = 0;                  ///< Seconds, as refreshed from the header.
  double offset = 0;                    ///< The track's start offset in the recording.
  std::vector<EngineSegment> segments;  ///< Seconds from the start of `file`.
};

/// "microphone" or "system audio", as progress lines and notes name a track.
std::string_view trackDisplayName(TrackKind kind);

/// The state of one processing run. None of it outlives the run.
struct ProcessingRun {
  ProcessingRun(RecordingPipeline& pipeline, const Uuid& id, TranscriptionOptions options, const std::stop_token& stop);

  RecordingPipeline& pipeline;
  const TranscriptionOptions options;
  const std::stop_token stop;
  const Transcript loaded;  ///< As stored when the run began: the identity of checkpoints and the save's reference.
  Transcript working;       ///< Every stage changes this copy; it is what the run saves.
  const std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();
  SpeakerAttributionOptions attribution;
  bool reprocessing = false;
  std::filesystem::path sessionFolder;
  std::optional<std::filesystem::path> echoCancelledMicrophone;
  std::optional<ProcessingProgress> checkpoints;
  std::optional<TrackTranscription> microphone;
  std::optional<TrackTranscription> systemAudio;
  std::vector<VoiceSnippet> previousSnippets;  ///< The review clips before this run.
  std::vector<VoiceSnippet> newSnippets;       ///< The clips this run made.

  void note(std::string_view text) { pipeline.appendProcessingNote(text, working); }
  void report(const std::string& line) const { pipeline.report(line); }
  void checkCancelled() const;
};

/// Attribution and reprocessing checks, the session folder, header repair and durations.
void prepareRun(ProcessingRun& run);
/// The audio echo cancellation of the microphone track, when a preprocessor is set. Never fails.
void cancelMicrophoneEcho(ProcessingRun& run);
/// The checkpoint store of the run, when checkpoints are configured.
void openCheckpoints(ProcessingRun& run);
/// Transcribes or restores every track, then removes, with split microphones, the microphone
/// passages that repeat the system audio.
void transcribeTracks(ProcessingRun& run);
/// Separates and names speakers (or restores them), then suppresses text echo.
void attributeSpeakers(ProcessingRun& run);
/// The engine note, fingerprints, review clips, the save and the clean-up after it.
Transcript completeRun(ProcessingRun& run);

}  // namespace tessaryn
