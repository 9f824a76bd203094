#pragma once

#include <filesystem>
#include <stop_token>

#include "tessaryn/library/model/track_kind.hpp"
#include "tessaryn/library/model/track_result.hpp"

namespace tessaryn {

/// A live audio input that records one track of a meeting into a file. The host application
/// supplies sources; the pipeline keeps each by reference in its list of active sources while a
/// recording runs, so a source has identity and is not copied.
class AudioTrackSource {
 public:
  virtual ~AudioTrackSource() = default;
  AudioTrackSource(const AudioTrackSource&) = delete;
  AudioTrackSource& operator=(const AudioTrackSource&) = delete;

  /// The track this source records, which names its file in the session folder.
  virtual TrackKind kind() const = 0;

  /// Begins recording into `file`. Blocks until recording runs; throws on failure.
  virtual void start(const std::filesystem::path& file, std::stop_token stop) = 0;

  /// Ends the recording and describes the written track. Blocks until the file is complete.
  virtual TrackResult stop(std::stop_token stop) = 0;

 protected:
  AudioTrackSource() = default;
};

}  // namespace tessaryn
