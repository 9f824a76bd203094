#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tessaryn {

/// An open file that is read and written at given byte offsets, closed when the object goes. A
/// failure of the system is thrown as `std::filesystem::filesystem_error` naming the file; a failure
/// to close is ignored, as nothing written here is lost by it.
class PositionedFile {
 public:
  /// Opens `path` with the `open(2)` flags `flags`, always close-on-exec.
  PositionedFile(const std::filesystem::path& path, int flags);
  ~PositionedFile();
  PositionedFile(PositionedFile&& other) noexcept;
  PositionedFile(const PositionedFile&) = delete;
  PositionedFile& operator=(const PositionedFile&) = delete;
  PositionedFile& operator=(PositionedFile&&) = delete;

  const std::filesystem::path& path() const { return path_; }
  struct stat status() const;
  /// The length in bytes, taken by seeking to the end.
  std::int64_t length() const;

  /// Up to `count` bytes from `offset`; fewer only where the file ends.
  std::string readAt(std::int64_t offset, std::int64_t count) const;
  void writeAt(std::int64_t offset, std::string_view bytes) const;

 private:
  [[noreturn]] void fail(const char* operation) const;

  std::filesystem::path path_;
  int descriptor_ = -1;
};

}  // namespace tessaryn
