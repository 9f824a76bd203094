#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>

#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"

namespace tessaryn::RawSourceArchive {

/// A stored file open for reading from its start, after the path guard accepted it as a regular
/// file. Closed when the object ends.
class ArchiveFile {
 public:
  explicit ArchiveFile(const std::filesystem::path& path);

  /// Up to `count` bytes; fewer only at the end of the file.
  std::string readUpTo(std::size_t count);
  /// Exactly `count` bytes; the end of the file first fails with the verification error.
  std::string readExactly(std::size_t count);
  /// Fails with the verification error when any byte is left.
  void requireEnd();
  /// Moves on by `count` bytes without reading them; a read after the end of the file then finds
  /// nothing.
  void skip(std::size_t count);
  /// The size of the file.
  std::uint64_t size() const;

 private:
  std::filesystem::path path_;
  FileDescriptor file_;
};

/// Whether a stored copy is the plain form: its extension is "source".
bool isPlainCopy(const std::filesystem::path& storedCopy);

/// The decoded content of a stored copy of any form, chunk by chunk.
void readStoredContent(const std::filesystem::path& storedCopy, const ChunkBody& body, const std::stop_token& stop);

}  // namespace tessaryn::RawSourceArchive
