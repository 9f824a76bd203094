#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <type_traits>

#include "tessaryn/foundation/os/file_descriptor.hpp"

namespace tessaryn {

/// An exclusive cross-process lock on the file `name` in `folder`, held for the life of the object.
/// Prefer `withFileLock`, which holds it for exactly one operation.
///
/// Taking it resolves the links in the folder's path (so callers that name one folder through
/// different links share one lock), creates the folder and its missing parents with mode 0700
/// (folders that exist keep theirs), opens the lock file (created empty with mode 0600,
/// close-on-exec, a link at its name refused) and takes an exclusive flock(2), which an
/// interrupting signal does not end. The lock file is never removed.
///
/// Throws the file system's error when the folder cannot be resolved or created, or the lock file
/// cannot be created for want of room or through an I/O error, and `TessarynError` (configuration)
/// with one of three sentences:
/// - "Canonical write lock is unavailable." when what is at the lock file's name cannot be opened
///   (a symbolic link, a FIFO, a file without access);
/// - "Unsafe canonical write lock." when it is not a regular file with exactly one link;
/// - "A canonical transcript writer is active. Retry when idle." when the lock is held elsewhere
///   and `waiting` is false, or flock fails.
///
/// The lock is not re-entrant: each holding opens its own descriptor, so a thread that takes a lock
/// it already holds, waiting, waits for itself.
class FileLock {
 public:
  FileLock(const std::filesystem::path& folder, std::string_view name, bool waiting);
  /// Unlocks, then closes the lock file.
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  /// The lock file, in the resolved folder.
  const std::filesystem::path& lockFile() const { return lockFile_; }

 private:
  std::filesystem::path lockFile_;
  FileDescriptor file_;
};

/// Runs `body` while holding the lock of `FileLock` and returns what it returns. The lock is
/// released, and the lock file closed, whether `body` returns or throws; its error reaches the
/// caller unchanged. When the lock cannot be taken, `body` does not run.
template <typename Body>
auto withFileLock(const std::filesystem::path& folder, std::string_view name, bool waiting, Body&& body)
    -> std::invoke_result_t<Body&> {
  const FileLock lock(folder, name, waiting);
  return std::invoke(body);
}

}  // namespace tessaryn
