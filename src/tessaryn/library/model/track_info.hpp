#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>

#include "tessaryn/library/model/track_kind.hpp"

namespace tessaryn {

/// One recorded audio track of a transcript.
struct TrackInfo {
  TrackKind kind = TrackKind::microphone;
  /// The track's file in the session folder; absent once the audio has been removed.
  std::optional<std::string> fileName;
  double duration = 0;  ///< Seconds of audio.
  double startOffset =
      0;  ///< Seconds from the transcript's start to the track's; track times are transcript times minus this.

  bool operator==(const TrackInfo&) const = default;
};
BOOST_DESCRIBE_STRUCT(TrackInfo, (), (kind, fileName, duration, startOffset))

}  // namespace tessaryn
