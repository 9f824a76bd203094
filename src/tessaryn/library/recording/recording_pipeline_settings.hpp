#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "tessaryn/foundation/core/bytes.hpp"
#include "tessaryn/library/model/progress_handler.hpp"
#include "tessaryn/library/recording/echo_suppressor.hpp"
#include "tessaryn/library/speakers/diarization/speaker_diarizer.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile_store.hpp"
#include "tessaryn/library/speakers/profiles/speaker_sample_extractor.hpp"
#include "tessaryn/library/store/track_preprocessor.hpp"

namespace tessaryn {

/// What the owner of a `RecordingPipeline` may change between operations. The defaults turn on
/// text echo suppression and nothing else: every collaborator is absent.
struct RecordingPipelineSettings {
  /// Receives one status line at a time, on the thread of the running operation; it is handed on
  /// unchanged to the collaborators that take one.
  ProgressHandler progress;
  std::optional<EchoSuppressor> echoSuppressor = EchoSuppressor{};  ///< Absent: no text echo suppression.
  std::shared_ptr<TrackPreprocessor> trackPreprocessor;             ///< Audio echo cancellation.
  std::shared_ptr<SpeakerDiarizer> speakerDiarizer;                 ///< Absent: no speaker separation.
  /// Present: checkpoints are kept, and these bytes are part of their identity, so a change of the
  /// settings they stand for starts processing afresh.
  std::optional<Bytes> processingCheckpointConfiguration;
  std::shared_ptr<SpeakerRefiner> speakerRefiner;
  std::shared_ptr<SpeakerSampleExtractor> voiceSnippetExtractor;  ///< Fingerprints and review clips.
  bool capturePassageFingerprints = false;
  /// A speaker count for the main track in place of automatic detection.
  std::optional<std::int64_t> diarizationSpeakerCountOverride;
  /// The main track is separated without a count, as the diarizer is configured.
  bool useConfiguredDiarizerCounts = false;
  double diarizationThreshold = 0.6;                         ///< Only written into the diarization note.
  std::shared_ptr<SpeakerProfileStore> speakerProfileStore;  ///< Saved voices, only ever read.
  double speakerMatchThreshold = 0.8;
  double speakerMatchMargin = 0.05;
};

}  // namespace tessaryn
