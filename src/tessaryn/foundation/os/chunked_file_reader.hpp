#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/os/file_descriptor.hpp"

namespace tessaryn {

/// One file, opened without following a link, read from its start in chunks into a buffer of its own.
/// The buffer is a chunk, or for a smaller file one byte past its expected size, so that the read
/// which finds the end needs no second buffer and a small file costs no large allocation.
class ChunkedFileReader {
 public:
  /// Throws the file system's error when the file cannot be opened.
  ChunkedFileReader(std::filesystem::path path, std::int64_t expectedBytes, std::size_t chunkBytes);

  /// The next chunk, full unless the file ends within it; empty at the end. It stays valid until
  /// the next call. Throws the file system's error for a failed read.
  std::string_view next();

  /// Closes the file, passing on a failed close.
  void close();

 private:
  std::filesystem::path path_;
  FileDescriptor file_;
  std::vector<char> buffer_;
};

}  // namespace tessaryn
