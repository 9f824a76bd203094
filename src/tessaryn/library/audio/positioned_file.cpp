#include "tessaryn/library/audio/positioned_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace tessaryn {

PositionedFile::PositionedFile(const std::filesystem::path& path, int flags) : path_(path) {
  do {
    descriptor_ = ::open(path.c_str(), flags | O_CLOEXEC);
  } while (descriptor_ < 0 && errno == EINTR);
  if (descriptor_ < 0) fail("open");
}

PositionedFile::PositionedFile(PositionedFile&& other) noexcept
    : path_(std::move(other.path_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

PositionedFile::~PositionedFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

void PositionedFile::fail(const char* operation) const {
  throw std::filesystem::filesystem_error(operation, path_, std::error_code(errno, std::generic_category()));
}

struct stat PositionedFile::status() const {
  struct stat result{};
  if (::fstat(descriptor_, &result) != 0) fail("stat");
  return result;
}

std::int64_t PositionedFile::length() const {
  const off_t end = ::lseek(descriptor_, 0, SEEK_END);
  if (end < 0) fail("seek");
  return end;
}

std::string PositionedFile::readAt(std::int64_t offset, std::int64_t count) const {
  std::string bytes(static_cast<std::size_t>(count), '\0');
  std::int64_t filled = 0;
  while (filled < count) {
    const ssize_t got =
        ::pread(descriptor_, bytes.data() + filled, static_cast<std::size_t>(count - filled), offset + filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail("read");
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
    const ssize_t put = ::pwrite(descriptor_, bytes.data() + written, bytes.size() - written, position);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) fail("write");
    written += static_cast<std::size_t>(put);
  }
}

}  // namespace tessaryn
