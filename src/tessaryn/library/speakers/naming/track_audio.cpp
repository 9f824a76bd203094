#include "tessaryn/library/speakers/naming/track_audio.hpp"

#include "tessaryn/foundation/os/path_components.hpp"

namespace tessaryn {

std::optional<std::filesystem::path> trackAudioFile(const std::filesystem::path& sessionFolder,
                                                    const TrackInfo& track) {
  if (!track.fileName || !isPlainFileName(*track.fileName)) return std::nullopt;
  return sessionFolder / *track.fileName;
}

std::optional<std::filesystem::path> readableTrackAudio(const std::filesystem::path& sessionFolder,
                                                        const TrackInfo& track) {
  auto file = trackAudioFile(sessionFolder, track);
  if (!file || !isReadableFile(*file)) return std::nullopt;
  return file;
}

}  // namespace tessaryn
