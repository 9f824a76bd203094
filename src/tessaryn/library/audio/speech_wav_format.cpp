#include "tessaryn/library/audio/speech_wav_format.hpp"

#include "tessaryn/foundation/core/little_endian.hpp"

namespace tessaryn::SpeechWAVFormat {

bool matches(const WAVInfo& info) {
  return info.sampleRate == sampleRate && info.channels == channels && info.bitsPerSample == bitsPerSample;
}

std::string header(std::int64_t audioByteCount) {
  constexpr std::uint16_t integerPCMTag = 1;
  constexpr std::uint32_t formatContentSize = 16;
  const auto audioBytes = static_cast<std::uint32_t>(audioByteCount);

  std::string bytes;
  bytes.reserve(headerSize);
  bytes += "RIFF";
  appendLittleEndian32(bytes, audioBytes + 36);
  bytes += "WAVE";
  bytes += "fmt ";
  appendLittleEndian32(bytes, formatContentSize);
  appendLittleEndian16(bytes, integerPCMTag);
  appendLittleEndian16(bytes, channels);
  appendLittleEndian32(bytes, sampleRate);
  appendLittleEndian32(bytes, sampleRate * bytesPerFrame);
  appendLittleEndian16(bytes, bytesPerFrame);
  appendLittleEndian16(bytes, bitsPerSample);
  bytes += "data";
  appendLittleEndian32(bytes, audioBytes);
  return bytes;
}

}  // namespace tessaryn::SpeechWAVFormat
