#include "tessaryn/library/audio/wav_layout.hpp"

#include <fcntl.h>

#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/foundation/core/little_endian.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

// The header is read in small pieces and never with the audio behind it.
constexpr std::int64_t riffHeaderSize = 12;
constexpr std::int64_t chunkHeaderSize = 8;
constexpr std::int64_t pcmFormatSize = 16;
constexpr std::uint16_t integerPCMTag = 1;

struct PCMFormat {
  std::uint32_t sampleRate = 0;
  std::uint16_t channels = 0;
  std::uint16_t bitsPerSample = 0;
};

struct DataChunk {
  std::int64_t sizeOffset = 0;
  std::int64_t audioOffset = 0;
  std::uint32_t declaredSize = 0;
};

struct ChunkWalk {
  PCMFormat format;
  std::optional<DataChunk> data;
  bool formatFollowsData = false;  ///< The format was found behind the data chunk.
};

struct AudioExtent {
  std::int64_t byteCount = 0;
  bool unfinished = false;
};

std::string nameOf(const PositionedFile& file) { return file.path().filename().string(); }

void requireRIFFWAVE(const PositionedFile& file) {
  const std::string header = file.readAt(0, riffHeaderSize);
  // The RIFF size is not trusted: an unfinished recording never had it written.
  if (std::ssize(header) < riffHeaderSize || header.compare(0, 4, "RIFF") != 0 || header.compare(8, 4, "WAVE") != 0) {
    throw TessarynError::invalidAudio("Not a RIFF/WAVE file: " + nameOf(file));
  }
}

PCMFormat readFormat(const PositionedFile& file, std::int64_t chunkOffset, std::uint32_t declaredSize) {
  const std::string content = file.readAt(chunkOffset + chunkHeaderSize, pcmFormatSize);
  if (std::ssize(content) < pcmFormatSize || declaredSize < pcmFormatSize) {
    throw TessarynError::invalidAudio("Truncated fmt chunk in " + nameOf(file));
  }
  // Floating point and the extensible form are refused alike: only plain integer PCM is read. The
  // bytes per second and per frame are left unread: frames are counted from the sample format.
  if (loadLittleEndian16(content, 0) != integerPCMTag) {
    throw TessarynError::invalidAudio("Expected PCM WAV audio in " + nameOf(file));
  }
  return {.sampleRate = loadLittleEndian32(content, 4),
          .channels = loadLittleEndian16(content, 2),
          .bitsPerSample = loadLittleEndian16(content, 14)};
}

std::int64_t nextChunkOffset(std::int64_t chunkOffset, std::uint32_t size) {
  return chunkOffset + chunkHeaderSize + size + size % 2;
}

// The data chunk usually follows the format, and the walk stops there. When the data comes first the
// walk goes on, so that a format chunk behind it is still found.
ChunkWalk walkChunks(const PositionedFile& file, std::int64_t fileLength) {
  ChunkWalk walk;
  std::int64_t offset = riffHeaderSize;
  while (offset + chunkHeaderSize <= fileLength) {
    const std::string header = file.readAt(offset, chunkHeaderSize);
    if (std::ssize(header) < chunkHeaderSize) break;
    const std::string_view identifier = std::string_view(header).substr(0, 4);
    const std::uint32_t size = loadLittleEndian32(header, 4);
    if (identifier == "fmt ") {
      walk.format = readFormat(file, offset, size);
      walk.formatFollowsData = walk.data.has_value();
    } else if (identifier == "data") {
      walk.data = DataChunk{.sizeOffset = offset + 4, .audioOffset = offset + chunkHeaderSize, .declaredSize = size};
      if (walk.format.sampleRate != 0) break;
    }
    offset = nextChunkOffset(offset, size);
  }
  return walk;
}

// At least one byte, since fewer than eight bits per sample are refused.
std::int64_t bytesPerFrame(const PCMFormat& format) {
  const int bytesPerSample = format.bitsPerSample / 8;
  return static_cast<std::int64_t>(bytesPerSample) * format.channels;
}

// Checked whichever way the walk ended and whatever the data size turns out to be: a frame of zero
// bytes would make every count below wrong.
DataChunk requireUsableAudio(const PositionedFile& file, const ChunkWalk& walk) {
  const PCMFormat& format = walk.format;
  if (!walk.data || format.sampleRate == 0 || format.channels == 0 || format.bitsPerSample < 8) {
    throw TessarynError::invalidAudio("Missing fmt or data chunk in " + nameOf(file));
  }
  return *walk.data;
}

bool isPrintableASCII(char byte) { return byte >= 0x20 && byte <= 0x7E; }

bool looksLikeChunkHeader(std::string_view bytes) {
  if (std::ssize(bytes) < chunkHeaderSize) return false;
  for (const char byte : bytes.substr(0, 4)) {
    if (!isPrintableASCII(byte)) return false;
  }
  return true;
}

// A finished writer pads odd data to an even length and counts the pad byte in the RIFF size: a
// file that ends in exactly that byte, with a RIFF size that reaches it, is complete, and its pad
// byte is no audio. A stopped writer never brought the RIFF size up to the end of the file.
bool endsInCountedPadByte(const PositionedFile& file, std::int64_t fileLength, const DataChunk& data) {
  if (data.declaredSize % 2 == 0 || data.audioOffset + data.declaredSize + 1 != fileLength) return false;
  const std::string riffSize = file.readAt(riffSizeOffset, 4);
  return riffSize.size() == 4 && loadLittleEndian32(riffSize, 0) == fileLength - 8;
}

// A writer that was stopped part way leaves the data size it started with (often 0) while the audio
// runs on to the end of the file. A declared size is believed only when a whole chunk follows it, or
// when the format stands behind the data: its writer had finished the data before it wrote the
// format, and the format's bytes are no audio even when its own size runs past the end.
AudioExtent audioExtent(const PositionedFile& file, std::int64_t fileLength, const DataChunk& data,
                        bool formatFollowsData) {
  const std::int64_t available = fileLength - data.audioOffset;
  if (data.declaredSize >= available) return {.byteCount = available, .unfinished = false};
  if (formatFollowsData || endsInCountedPadByte(file, fileLength, data))
    return {.byteCount = data.declaredSize, .unfinished = false};

  // Fewer bytes than a chunk header behind the data, a lone pad byte among them, are audio that a
  // stopped writer never counted.
  const std::int64_t followingOffset = data.audioOffset + data.declaredSize + data.declaredSize % 2;
  const std::string following = file.readAt(followingOffset, chunkHeaderSize);
  if (looksLikeChunkHeader(following)) {
    const std::int64_t followingEnd = followingOffset + chunkHeaderSize + loadLittleEndian32(following, 4);
    if (followingEnd <= fileLength) return {.byteCount = data.declaredSize, .unfinished = false};
  }
  return {.byteCount = available, .unfinished = true};
}

WAVInfo infoOf(const PCMFormat& format, const AudioExtent& extent) {
  const std::int64_t frames = extent.byteCount / bytesPerFrame(format);
  return {.sampleRate = format.sampleRate,
          .channels = format.channels,
          .bitsPerSample = format.bitsPerSample,
          .frameCount = frames,
          .duration = static_cast<double>(frames) / static_cast<double>(format.sampleRate),
          .recoveredUnfinishedRecording = extent.unfinished};
}

}  // namespace

WAVInfo::Layout readWAVLayout(const PositionedFile& file) {
  const std::int64_t fileLength = file.length();
  requireRIFFWAVE(file);
  const ChunkWalk walk = walkChunks(file, fileLength);
  const DataChunk data = requireUsableAudio(file, walk);
  const AudioExtent extent = audioExtent(file, fileLength, data, walk.formatFollowsData);
  return {.info = infoOf(walk.format, extent),
          .dataSizeOffset = data.sizeOffset,
          .dataOffset = data.audioOffset,
          .fileLength = fileLength};
}

WAVInfo::Layout WAVInfo::readLayout(const std::filesystem::path& file) {
  return readWAVLayout(PositionedFile(file, O_RDONLY));
}

WAVInfo WAVInfo::read(const std::filesystem::path& file) { return readLayout(file).info; }

}  // namespace tessaryn
