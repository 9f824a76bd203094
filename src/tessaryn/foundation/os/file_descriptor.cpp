#include "tessaryn/foundation/os/file_descriptor.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    reset();
    descriptor_ = other.release();
  }
  return *this;
}

FileDescriptor FileDescriptor::open(const std::filesystem::path& path, int flags, mode_t mode) {
  FileDescriptor file = tryOpen(path, flags, mode);
  if (!file.isValid()) throwFileError("open", path);
  return file;
}

FileDescriptor FileDescriptor::tryOpen(const std::filesystem::path& path, int flags, mode_t mode) noexcept {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (descriptor < 0 && errno == EINTR);
  return FileDescriptor(descriptor);
}

FileDescriptor FileDescriptor::tryOpenAt(const FileDescriptor& folder, const char* name, int flags,
                                         mode_t mode) noexcept {
  int descriptor;
  do {
    descriptor = ::openat(folder.get(), name, flags | O_CLOEXEC, mode);
  } while (descriptor < 0 && errno == EINTR);
  return FileDescriptor(descriptor);
}

int FileDescriptor::release() noexcept { return std::exchange(descriptor_, -1); }

void FileDescriptor::reset() noexcept {
  // Linux releases the descriptor even when close reports EINTR, so it is never retried.
  if (isValid()) ::close(release());
}

void FileDescriptor::close(const std::filesystem::path& path) {
  if (!isValid()) return;
  if (::close(release()) != 0 && errno != EINTR) throwFileError("close", path);
}

struct stat statusOf(const FileDescriptor& file, const std::filesystem::path& path) {
  struct stat status{};
  if (::fstat(file.get(), &status) != 0) throwFileError("fstat", path);
  return status;
}

void writeAll(const FileDescriptor& file, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throwFileError("write", path);
    }
    // A regular file never accepts nothing without an error; treat it as a full disk, not a loop.
    if (written == 0) throwFileError("write", path, ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void syncFile(const FileDescriptor& file, const std::filesystem::path& path) {
  int result;
  do {
    result = ::fsync(file.get());
  } while (result != 0 && errno == EINTR);
  if (result != 0) throwFileError("fsync", path);
}

void syncFolder(const std::filesystem::path& folder) {
  const FileDescriptor opened = FileDescriptor::open(folder, O_RDONLY | O_DIRECTORY);
  syncFile(opened, folder);
}

}  // namespace tessaryn
