#pragma once

#include <cstdint>
#include <string>

#include "tessaryn/library/audio/wav_info.hpp"

namespace tessaryn {

/// The one format of the files written here, 16 kHz mono 16-bit integer PCM, which the speech
/// engines and voice models read directly.
namespace SpeechWAVFormat {

constexpr std::int64_t sampleRate = 16000;
constexpr int channels = 1;
constexpr int bitsPerSample = 16;
constexpr std::int64_t bytesPerFrame = 2;
constexpr std::size_t headerSize = 44;
/// The most audio bytes a header can declare: the RIFF size adds 36 and must still fit 32 bits.
constexpr std::int64_t maximumAudioBytes = 0xFFFFFFFF - 36;

/// Whether a file read as `info` is in this format.
bool matches(const WAVInfo& info);

/// The 44-byte header of a file holding `audioByteCount` bytes of samples, at most
/// `maximumAudioBytes`.
std::string header(std::int64_t audioByteCount);

}  // namespace SpeechWAVFormat
}  // namespace tessaryn
