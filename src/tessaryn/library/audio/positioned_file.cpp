#include "tessaryn/library/audio/positioned_file.hpp"

#include <unistd.h>

#include <cerrno>

#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {

PositionedFile::PositionedFile(const std::filesystem::path& path, int flags)
    : path_(path), file_(FileDescriptor::open(path, flags)) {}

struct stat PositionedFile::status() const { return statusOf(file_, path_); }

std::int64_t PositionedFile::length() const {
  const off_t end = ::lseek(file_.get(), 0, SEEK_END);
  if (end < 0) throwFileError("seek", path_);
  return end;
}

std::string PositionedFile::readAt(std::int64_t offset, std::int64_t count) const {
  std::string bytes(static_cast<std::size_t>(count), '\0');
  std::int64_t filled = 0;
  while (filled < count) {
    const ssize_t got =
        ::pread(file_.get(), bytes.data() + filled, static_cast<std::size_t>(count - filled), offset + filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throwFileError("read", path_);
    if (got == 0) break;
    filled += got;
  }
  bytes.resize(static_cast<std::size_t>(filled));
  return bytes;
}

void PositionedFile::writeAt(std::int64_t offset, std::string_view bytes) const {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const off_t position = offset + static_cast<off_t>(written);
    const ssize_t put = ::pwrite(file_.get(), bytes.data() + written, bytes.size() - written, position);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) throwFileError("write", path_);
    // A regular file never takes nothing without an error; count it as a full disk, not a loop.
    if (put == 0) throwFileError("write", path_, ENOSPC);
    written += static_cast<std::size_t>(put);
  }
}

}  // namespace tessaryn
