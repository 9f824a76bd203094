#include "tessaryn/foundation/os/file_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/foundation/os/private_folders.hpp"

namespace tessaryn {
namespace {

constexpr mode_t lockFileMode = 0600;

std::filesystem::path resolvedFolder(const std::filesystem::path& folder) {
  return std::filesystem::weakly_canonical(folder.empty() ? std::filesystem::path(".") : folder);
}

[[noreturn]] void throwUnavailable() { throw TessarynError::configuration("Canonical write lock is unavailable."); }

[[noreturn]] void throwUnsafe() { throw TessarynError::configuration("Unsafe canonical write lock."); }

[[noreturn]] void throwBusy() {
  throw TessarynError::configuration("A canonical transcript writer is active. Retry when idle.");
}

// Errors of the thing at the lock's name (a link, a FIFO without a reader, a file not ours to open),
// as opposed to a file system that cannot create a file at all.
bool isRefusalOfTheName(int error) {
  return error == ELOOP || error == ENXIO || error == EACCES || error == EPERM || error == ETXTBSY;
}

FileDescriptor openLockFile(const std::filesystem::path& path) {
  // O_NONBLOCK keeps a FIFO planted at the name from holding up the open; flock is unaffected.
  FileDescriptor file =
      FileDescriptor::tryOpen(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, lockFileMode);
  if (file.isValid()) return file;
  // A folder at the name cannot be opened for writing; it is refused as not being a lock file.
  if (errno == EISDIR) throwUnsafe();
  // A full disk or an I/O error is reported as itself, not as a lock that someone else holds.
  if (!isRefusalOfTheName(errno)) throwFileError("open", path);
  throwUnavailable();
}

void requireSingleRegularFile(const FileDescriptor& file) {
  struct stat status{};
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) throwUnsafe();
}

void lockExclusively(const FileDescriptor& file, bool waiting) {
  const int operation = waiting ? LOCK_EX : LOCK_EX | LOCK_NB;
  while (::flock(file.get(), operation) != 0) {
    if (errno != EINTR) throwBusy();
  }
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& folder, std::string_view name, bool waiting) {
  const auto resolved = resolvedFolder(folder);
  // The first to take a lock often creates the support folder or the store; both stay private.
  createPrivateFolders(resolved);
  lockFile_ = resolved / std::string(name);
  // The descriptor closes itself on every throw below.
  file_ = openLockFile(lockFile_);
  requireSingleRegularFile(file_);
  lockExclusively(file_, waiting);
}

FileLock::~FileLock() { ::flock(file_.get(), LOCK_UN); }

}  // namespace tessaryn
