#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

#include "tessaryn/library/model/transcription_engine.hpp"
#include "tessaryn/library/model/transcription_progress.hpp"

namespace tessaryn {

/// An engine that can continue an interrupted transcription. The pipeline uses it, in preference to
/// the reporting call, only while it keeps processing checkpoints.
class ResumableTranscriptionEngine : public ReportingTranscriptionEngine {
 public:
  using ReportingTranscriptionEngine::transcribe;

  /// Receives the progress so far; the pipeline saves it as the track's checkpoint. It throws when
  /// that save fails, and the engine lets the exception end the call.
  using CheckpointHandler = std::function<void(const TranscriptionProgress& progress)>;

  /// As the reporting call, continuing from `resumingFrom` (nothing: from the start) and handing
  /// `checkpoint` a `TranscriptionProgress` whenever the engine chooses.
  virtual std::vector<EngineSegment> transcribe(const std::filesystem::path& file, const TranscriptionOptions& options,
                                                const ProgressHandler& progress,
                                                const std::optional<TranscriptionProgress>& resumingFrom,
                                                const CheckpointHandler& checkpoint, std::stop_token stop) = 0;
};

}  // namespace tessaryn
