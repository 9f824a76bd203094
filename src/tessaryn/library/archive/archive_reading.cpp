// Belongs to raw_source_archive.hpp: the reading of stored copies, frame by frame, their content and its digest.

#include <fmt/format.h>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/little_endian.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"
#include "tessaryn/library/archive/archive_file.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"

namespace tessaryn::RawSourceArchive {
namespace {

constexpr std::string_view frameCountName = "frame-count";
constexpr std::size_t plainReadLength = maximumRawLength;

struct FrameLengths {
  std::uint32_t raw = 0;
  std::uint32_t compressed = 0;
};

FrameLengths lengthsOf(std::string_view frameHeader) {
  return {loadLittleEndian32(frameHeader, 0), loadLittleEndian32(frameHeader, 4)};
}

void requireFrameLengths(const FrameLengths& lengths) {
  const bool rawFits = lengths.raw >= 1 && lengths.raw <= maximumRawLength;
  const bool compressedFits = lengths.compressed >= 1 && lengths.compressed <= maximumCompressedLength;
  if (!rawFits || !compressedFits) throw archiveVerificationFailed();
}

bool isFrameFolder(const std::filesystem::path& archive) { return archive.extension() == ".tparts"; }

std::filesystem::path frameFile(const std::filesystem::path& frames, std::uint32_t index) {
  return frames / fmt::format("{:04d}.frame", index);
}

// The frames of a single-file archive, handed on stored: the header, every frame up to the end
// marker, and nothing after it.
void walkArchiveFile(const std::filesystem::path& archive, const FrameBody& body, const std::stop_token& stop) {
  ArchiveFile file(archive);
  if (file.readExactly(header.size()) != header) throw archiveVerificationFailed();
  throwIfCancelled(stop);
  for (std::uint32_t index = 0;; ++index) {
    std::string frame = file.readExactly(frameHeaderLength);
    const FrameLengths lengths = lengthsOf(frame);
    if (lengths.raw == 0) {
      if (lengths.compressed != 0) throw archiveVerificationFailed();
      file.requireEnd();
      return;
    }
    requireFrameLengths(lengths);
    frame += file.readExactly(lengths.compressed);
    body(index, frame);
    throwIfCancelled(stop);
  }
}

std::string readFrameFile(const std::filesystem::path& path) {
  ArchiveFile file(path);
  std::string frame = file.readExactly(frameHeaderLength);
  const FrameLengths lengths = lengthsOf(frame);
  requireFrameLengths(lengths);
  frame += file.readExactly(lengths.compressed);
  file.requireEnd();
  return frame;
}

// The raw length of every frame of a single-file archive, told from the frame headers alone.
std::uint64_t archiveFileLength(const std::filesystem::path& archive) {
  ArchiveFile file(archive);
  if (file.readExactly(header.size()) != header) throw archiveVerificationFailed();
  std::uint64_t length = 0;
  for (;;) {
    const FrameLengths lengths = lengthsOf(file.readExactly(frameHeaderLength));
    if (lengths.raw == 0) {
      if (lengths.compressed != 0) throw archiveVerificationFailed();
      file.requireEnd();
      return length;
    }
    requireFrameLengths(lengths);
    length += lengths.raw;
    file.skip(lengths.compressed);
  }
}

std::uint64_t frameFolderLength(const std::filesystem::path& frames) {
  std::uint64_t length = 0;
  const std::uint32_t count = frameCount(frames);
  for (std::uint32_t index = 0; index < count; ++index) {
    ArchiveFile file(frameFile(frames, index));
    const FrameLengths lengths = lengthsOf(file.readExactly(frameHeaderLength));
    requireFrameLengths(lengths);
    length += lengths.raw;
  }
  return length;
}

void walkFrameFolder(const std::filesystem::path& frames, const FrameBody& body, const std::stop_token& stop) {
  const std::uint32_t count = frameCount(frames);
  for (std::uint32_t index = 0; index < count; ++index) {
    throwIfCancelled(stop);
    body(index, readFrameFile(frameFile(frames, index)));
  }
}

std::string decodeFrame(std::string_view frame) {
  const std::uint32_t raw = lengthsOf(frame).raw;
  std::string chunk = lzfseDecode(frame.substr(frameHeaderLength), raw);
  if (chunk.size() != raw) throw archiveVerificationFailed();
  return chunk;
}

void readPlainFile(const std::filesystem::path& path, const ChunkBody& body, const std::stop_token& stop) {
  ArchiveFile file(path);
  for (;;) {
    throwIfCancelled(stop);
    const std::string chunk = file.readUpTo(plainReadLength);
    if (chunk.empty()) return;
    body(chunk);
  }
}

}  // namespace

bool isPlainCopy(const std::filesystem::path& storedCopy) { return storedCopy.extension() == ".source"; }

void forEachFrame(const std::filesystem::path& archive, const FrameBody& body, const std::stop_token& stop) {
  if (isFrameFolder(archive)) {
    walkFrameFolder(archive, body, stop);
  } else {
    walkArchiveFile(archive, body, stop);
  }
}

void validateFrames(const std::filesystem::path& archive, const std::stop_token& stop) {
  forEachFrame(archive, [](std::uint32_t, std::string_view) {}, stop);
}

std::uint32_t frameCount(const std::filesystem::path& frames) {
  requireUnredirectedItem(frames, ItemType::directory);
  ArchiveFile file(frames / frameCountName);
  const std::string bytes = file.readUpTo(8);
  if (bytes.size() != 4) throw archiveVerificationFailed();
  const std::uint32_t count = loadLittleEndian32(bytes, 0);
  if (count < 1 || count > maximumFolderFrames) throw archiveVerificationFailed();
  return count;
}

void readChunks(const std::filesystem::path& archive, const ChunkBody& body, const std::stop_token& stop) {
  forEachFrame(archive, [&](std::uint32_t, std::string_view frame) { body(decodeFrame(frame)); }, stop);
}

void readStoredContent(const std::filesystem::path& storedCopy, const ChunkBody& body, const std::stop_token& stop) {
  if (isPlainCopy(storedCopy)) {
    readPlainFile(storedCopy, body, stop);
  } else {
    readChunks(storedCopy, body, stop);
  }
}

std::string storedData(const std::filesystem::path& source, const std::stop_token& stop) {
  std::string content;
  readStoredContent(storedCopyLocation(source), [&](std::string_view chunk) { content += chunk; }, stop);
  return content;
}

Sha256Digest contentDigest(const std::filesystem::path& storedCopy, const std::stop_token& stop) {
  Sha256 hasher;
  readStoredContent(storedCopy, [&](std::string_view chunk) { hasher.update(chunk); }, stop);
  return hasher.finish();
}

std::uint64_t contentLength(const std::filesystem::path& storedCopy) {
  if (isPlainCopy(storedCopy)) return ArchiveFile(storedCopy).size();
  return isFrameFolder(storedCopy) ? frameFolderLength(storedCopy) : archiveFileLength(storedCopy);
}

}  // namespace tessaryn::RawSourceArchive
