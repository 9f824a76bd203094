#include "support/wav_fixture.hpp"

namespace tessaryn::testing {
namespace {

void append16(std::string& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>(value >> 8));
}

void append32(std::string& bytes, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

WAVFixture& WAVFixture::format(const WAVFormatFields& fields) {
  const auto frameBytes = static_cast<std::uint16_t>(fields.channels * ((fields.bitsPerSample + 7) / 8));
  const std::uint16_t blockAlign = fields.blockAlign.value_or(frameBytes);
  std::string content;
  append16(content, fields.formatTag);
  append16(content, fields.channels);
  append32(content, fields.sampleRate);
  append32(content, fields.sampleRate * blockAlign);
  append16(content, blockAlign);
  append16(content, fields.bitsPerSample);
  content.resize(std::min<std::size_t>(content.size(), fields.declaredSize));
  return chunk("fmt ", content, fields.declaredSize);
}

WAVFixture& WAVFixture::chunk(std::string_view identifier, std::string_view content,
                              std::optional<std::uint32_t> declaredSize) {
  body_ += identifier;
  append32(body_, declaredSize.value_or(static_cast<std::uint32_t>(content.size())));
  body_ += content;
  if (content.size() % 2 == 1) body_.push_back('\0');
  return *this;
}

WAVFixture& WAVFixture::raw(std::string_view bytes) {
  body_ += bytes;
  return *this;
}

WAVFixture& WAVFixture::riffSize(std::uint32_t size) {
  riffSize_ = size;
  return *this;
}

std::string WAVFixture::bytes() const {
  std::string file = "RIFF";
  append32(file, riffSize_.value_or(static_cast<std::uint32_t>(body_.size() + 4)));
  file += "WAVE";
  file += body_;
  return file;
}

std::string pcm16(const std::vector<std::int16_t>& samples) {
  std::string bytes;
  for (const std::int16_t sample : samples) append16(bytes, static_cast<std::uint16_t>(sample));
  return bytes;
}

std::vector<std::int16_t> rampSamples(std::size_t count) {
  std::vector<std::int16_t> samples;
  samples.reserve(count);
  for (std::size_t index = 0; index < count; ++index) {
    samples.push_back(static_cast<std::int16_t>(static_cast<int>(index % 32768) - 16384));
  }
  return samples;
}

std::string speechWAV(const std::vector<std::int16_t>& samples) {
  return WAVFixture().format().data(pcm16(samples)).bytes();
}

}  // namespace tessaryn::testing
