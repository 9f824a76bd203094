#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "tessaryn/foundation/os/file_descriptor.hpp"

namespace tessaryn {

/// An open file that is read and written at given byte offsets, closed when the object goes. A
/// failure of the system is thrown as the file system's error naming the file; a failure to close
/// is ignored, as nothing written here is lost by it.
class PositionedFile {
 public:
  /// Opens `path` with the `open(2)` flags `flags`.
  PositionedFile(const std::filesystem::path& path, int flags);

  const std::filesystem::path& path() const { return path_; }
  struct stat status() const;
  /// The length in bytes, taken by seeking to the end.
  std::int64_t length() const;

  /// Up to `count` bytes from `offset`; fewer only where the file ends.
  std::string readAt(std::int64_t offset, std::int64_t count) const;
  void writeAt(std::int64_t offset, std::string_view bytes) const;

 private:
  std::filesystem::path path_;
  FileDescriptor file_;
};

/// Whether two statuses are of one file, whatever names led to it: the same device and inode.
inline bool isSameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace tessaryn
