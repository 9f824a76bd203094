#pragma once

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "tessaryn/library/model/engine_segment.hpp"
#include "tessaryn/library/model/progress_handler.hpp"
#include "tessaryn/library/model/transcription_options.hpp"

namespace tessaryn {

/// Speech to text for one audio track file. The host application supplies engines; the recording
/// pipeline calls one at a time and passes every failure on unchanged.
class TranscriptionEngine {
 public:
  virtual ~TranscriptionEngine() = default;

  /// Stored in `Transcript::engine`, in the "Engine: " processing note and in the identity of
  /// resumable runs.
  virtual std::string name() const = 0;

  /// The passages of the whole file, in seconds from its start. Blocks until done; throws
  /// `Cancelled` once `stop` is requested, and any failure of its own.
  virtual std::vector<EngineSegment> transcribe(const std::filesystem::path& file, const TranscriptionOptions& options,
                                                std::stop_token stop) = 0;

 protected:
  TranscriptionEngine() = default;
  TranscriptionEngine(const TranscriptionEngine&) = default;
  TranscriptionEngine& operator=(const TranscriptionEngine&) = default;
};

/// An engine that reports progress while it works. The pipeline prefers this call to the plain one
/// and hands it its own progress handler, which may be empty.
class ReportingTranscriptionEngine : public TranscriptionEngine {
 public:
  using TranscriptionEngine::transcribe;

  /// As `transcribe(file, options, stop)`, sending progress lines of the engine's own wording to
  /// `progress` when it is not empty.
  virtual std::vector<EngineSegment> transcribe(const std::filesystem::path& file, const TranscriptionOptions& options,
                                                const ProgressHandler& progress, std::stop_token stop) = 0;
};

}  // namespace tessaryn
