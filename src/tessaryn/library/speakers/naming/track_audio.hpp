#pragma once

#include <filesystem>
#include <optional>

#include "tessaryn/library/model/track_info.hpp"

namespace tessaryn {

/// The track's audio file in the recording's session folder. Nothing when the track has no file
/// name, or when the stored name is not a plain file name (it is then never joined to the folder,
/// and the audio counts as unreadable).
std::optional<std::filesystem::path> trackAudioFile(const std::filesystem::path& sessionFolder, const TrackInfo& track);

/// The track's audio file when it can be read now.
std::optional<std::filesystem::path> readableTrackAudio(const std::filesystem::path& sessionFolder,
                                                        const TrackInfo& track);

}  // namespace tessaryn
