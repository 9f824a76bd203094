#include "tessaryn/foundation/os/bounded_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {
namespace {

constexpr std::size_t smallestGrowth = 65536;

std::string refusalText(FileReadRefused::Reason reason, const std::filesystem::path& path, std::size_t maximumBytes) {
  switch (reason) {
    case FileReadRefused::Reason::notRegularFile:
      return "The file was not read because it is not a regular file: " + path.string();
    case FileReadRefused::Reason::symbolicLink:
      return "The file was not read because it is a symbolic link: " + path.string();
    case FileReadRefused::Reason::tooLarge:
      return "The file was not read because it is larger than " + std::to_string(maximumBytes) +
             " bytes: " + path.string();
  }
  return path.string();
}

bool isSymbolicLink(const std::filesystem::path& path) {
  struct stat status{};
  return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

FileDescriptor openForReading(const std::filesystem::path& path, LinkPolicy links, std::size_t maximumBytes) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the type check refuses it next.
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
  if (links == LinkPolicy::refuse) flags |= O_NOFOLLOW;
  FileDescriptor file = FileDescriptor::tryOpen(path, flags);
  if (file.isValid()) return file;
  const int error = errno;
  if (error == ELOOP && links == LinkPolicy::refuse && isSymbolicLink(path)) {
    throw FileReadRefused(FileReadRefused::Reason::symbolicLink, path, maximumBytes);
  }
  throwFileError("open", path, error);
}

// Grows the buffer by at least a block, never past `ceiling`.
void grow(std::string& bytes, std::size_t ceiling) {
  const std::size_t wanted = bytes.size() + std::max(bytes.size(), smallestGrowth);
  bytes.resize(std::min(wanted, ceiling));
}

}  // namespace

FileReadRefused::FileReadRefused(Reason reason, const std::filesystem::path& path, std::size_t maximumBytes)
    : std::runtime_error(refusalText(reason, path, maximumBytes)), reason_(reason), path_(path) {}

std::string readRegularFile(const std::filesystem::path& path, std::size_t maximumBytes, LinkPolicy links) {
  const FileDescriptor file = openForReading(path, links, maximumBytes);
  const struct stat status = statusOf(file, path);
  if (!S_ISREG(status.st_mode)) throw FileReadRefused(FileReadRefused::Reason::notRegularFile, path, maximumBytes);
  const auto reportedSize = static_cast<std::size_t>(std::max<off_t>(status.st_size, 0));
  if (reportedSize > maximumBytes) throw FileReadRefused(FileReadRefused::Reason::tooLarge, path, maximumBytes);

  // One byte past the limit is enough to tell a file that grew beyond it.
  const std::size_t ceiling = maximumBytes == std::numeric_limits<std::size_t>::max() ? maximumBytes : maximumBytes + 1;
  std::string bytes(std::min(reportedSize + 1, ceiling), '\0');
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (filled >= ceiling) break;
      grow(bytes, ceiling);
    }
    const ssize_t count = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (count < 0) {
      if (errno == EINTR) continue;
      throwFileError("read", path);
    }
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  if (filled > maximumBytes) throw FileReadRefused(FileReadRefused::Reason::tooLarge, path, maximumBytes);
  bytes.resize(filled);
  return bytes;
}

}  // namespace tessaryn
