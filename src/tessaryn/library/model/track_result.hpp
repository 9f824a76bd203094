#pragma once

#include <filesystem>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/model/track_info.hpp"
#include "tessaryn/library/model/track_kind.hpp"

namespace tessaryn {

/// What an audio source hands back when it stops.
struct TrackResult {
  TrackKind kind = TrackKind::microphone;
  std::filesystem::path fileURL;  ///< The file given to `start`.
  double duration = 0;            ///< Seconds of recorded audio.
  Date startedAt;                 ///< When the track's recording began.

  /// The track of a transcript that started at `transcriptStartedAt`: its file name comes from the
  /// kind ("mic.wav" or "system.wav"), not from `fileURL`, and its offset is the time between the
  /// two starts.
  TrackInfo trackInfo(Date transcriptStartedAt) const;

  bool operator==(const TrackResult&) const = default;
};

}  // namespace tessaryn
