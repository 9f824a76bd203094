#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaryn::testing {

/// The fields of a fmt chunk; the block alignment follows from channels and bits unless given.
struct WAVFormatFields {
  std::uint16_t formatTag = 1;
  std::uint16_t channels = 1;
  std::uint32_t sampleRate = 16000;
  std::uint16_t bitsPerSample = 16;
  std::optional<std::uint16_t> blockAlign = std::nullopt;
  std::uint32_t declaredSize = 16;
};

/// The bytes of a RIFF/WAVE file put together chunk by chunk, for fixtures of headers that are odd,
/// unfinished or broken. The RIFF size is whatever `riffSize` says, the correct one by default.
class WAVFixture {
 public:
  WAVFixture& format(const WAVFormatFields& fields = {});
  /// A chunk with `content`, its declared size that of the content unless given, and a pad byte
  /// after odd content.
  WAVFixture& chunk(std::string_view identifier, std::string_view content,
                    std::optional<std::uint32_t> declaredSize = std::nullopt);
  WAVFixture& data(std::string_view audio, std::optional<std::uint32_t> declaredSize = std::nullopt) {
    return chunk("data", audio, declaredSize);
  }
  /// Bytes appended as they stand, outside any chunk.
  WAVFixture& raw(std::string_view bytes);
  WAVFixture& riffSize(std::uint32_t size);

  std::string bytes() const;

 private:
  std::string body_;
  std::optional<std::uint32_t> riffSize_;
};

/// 16-bit little-endian samples.
std::string pcm16(const std::vector<std::int16_t>& samples);
/// `count` samples of a ramp that never repeats within 32768 samples, so that any misplaced copy shows.
std::vector<std::int16_t> rampSamples(std::size_t count);
/// A finished 16 kHz mono 16-bit file with a 44-byte header.
std::string speechWAV(const std::vector<std::int16_t>& samples);

}  // namespace tessaryn::testing
