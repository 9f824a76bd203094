#pragma once

#include <filesystem>
#include <stop_token>
#include <string>

#include "tessaryn/library/model/progress_handler.hpp"

namespace tessaryn {

/// What an audio preprocessing step did.
struct TrackPreprocessingReport {
  /// The processed microphone audio was written to the output file, which is then transcribed in
  /// place of the microphone recording.
  bool applied = false;
  std::string summary;  ///< One line for the progress reporter.

  bool operator==(const TrackPreprocessingReport&) const = default;
};

/// An optional step that removes the echo of the system audio from the microphone track before
/// transcription. The host application may supply one; the recording pipeline calls it only when
/// both tracks have a file and last at least half a second, and goes on with the unprocessed
/// microphone file when it fails.
class TrackPreprocessor {
 public:
  virtual ~TrackPreprocessor() = default;

  /// Writes the processed microphone audio to `output`. `offset` is the system-audio track's start
  /// offset minus the microphone track's, in seconds. Blocks until done; throws on failure and
  /// `Cancelled` once `stop` is requested.
  virtual TrackPreprocessingReport process(const std::filesystem::path& microphone,
                                           const std::filesystem::path& systemAudio,
                                           const std::filesystem::path& output, double offset,
                                           const ProgressHandler& progress, std::stop_token stop) = 0;

 protected:
  TrackPreprocessor() = default;
  TrackPreprocessor(const TrackPreprocessor&) = default;
  TrackPreprocessor& operator=(const TrackPreprocessor&) = default;
};

}  // namespace tessaryn
