#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tessaryn {

/// Whether the last component of a path may be a symbolic link that is followed.
enum class LinkPolicy : std::uint8_t { follow, refuse };

/// A file that a bounded read would not read: something other than a regular file, a refused link,
/// or more bytes than the caller allows. Callers that owe people a sentence of their own catch it.
class FileReadRefused : public std::runtime_error {
 public:
  enum class Reason : std::uint8_t { notRegularFile, symbolicLink, tooLarge };

  FileReadRefused(Reason reason, const std::filesystem::path& path, std::size_t maximumBytes);

  Reason reason() const { return reason_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  Reason reason_;
  std::filesystem::path path_;
};

/// The whole content of the regular file at `path`, which may hold at most `maximumBytes` bytes.
///
/// The file is opened without waiting (a pipe or device at the path is refused, never waited on),
/// checked to be a regular file, and read to at most one byte past the limit, so a file that grows
/// while it is read is refused rather than read without end. With `LinkPolicy::refuse` a symbolic
/// link at the path is refused; links in the folders above it are followed either way.
///
/// Throws `FileReadRefused`, or the file system's error when the file cannot be opened or read.
std::string readRegularFile(const std::filesystem::path& path, std::size_t maximumBytes,
                            LinkPolicy links = LinkPolicy::follow);

}  // namespace tessaryn
