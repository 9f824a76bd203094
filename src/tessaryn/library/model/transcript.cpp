#include "tessaryn/library/model/transcript.hpp"

#include <algorithm>

namespace tessaryn {

bool Transcript::needsProcessing() const {
  const bool keepsAudio =
      std::ranges::any_of(tracks, [](const TrackInfo& track) { return track.fileName.has_value(); });
  if (keepsAudio) return true;
  if (speakerReprocessingRequested.value_or(false)) return true;
  return segments.empty();
}

}  // namespace tessaryn
