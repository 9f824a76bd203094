#pragma once

#include <boost/describe.hpp>
#include <string_view>

namespace tessaryn {

/// One of the two audio tracks of a recorded meeting: the user's microphone, or the system audio
/// that carries the other side of a call. Coded as its case name.
enum class TrackKind { microphone, systemAudio };
BOOST_DESCRIBE_ENUM(TrackKind, microphone, systemAudio)

/// The name of a track's file in the recording's session folder: "mic.wav" or "system.wav".
constexpr std::string_view trackFileName(TrackKind kind) {
  return kind == TrackKind::microphone ? "mic.wav" : "system.wav";
}

}  // namespace tessaryn
