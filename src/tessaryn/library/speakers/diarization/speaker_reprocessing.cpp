#include "tessaryn/library/speakers/diarization/speaker_reprocessing.hpp"

#include <algorithm>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/speakers/naming/track_audio.hpp"

namespace tessaryn {

void checkSpeakerReprocessable(const Transcript& transcript, TranscriptStore& store) {
  if (!transcript.endedAt || transcript.tracks.empty()) {
    throw TessarynError::configuration("Only a finished recording with retained audio can be reprocessed.");
  }
  const bool fileNamed =
      std::ranges::all_of(transcript.tracks, [](const TrackInfo& track) { return track.fileName.has_value(); });
  if (!fileNamed || store.sessionBytes(transcript.id) < 1) {
    throw TessarynError::configuration("This recording's audio was removed. Its speakers cannot be reprocessed.");
  }
  const auto sessionFolder = store.sessionDirectory(transcript.id);
  const bool readable = std::ranges::all_of(
      transcript.tracks, [&](const TrackInfo& track) { return readableTrackAudio(sessionFolder, track).has_value(); });
  if (!readable) {
    throw TessarynError::configuration(
        "This recording's audio is missing or was removed. Its speakers cannot be reprocessed.");
  }
}

}  // namespace tessaryn
