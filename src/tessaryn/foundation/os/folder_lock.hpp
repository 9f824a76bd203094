#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <type_traits>

#include "tessaryn/foundation/os/file_descriptor.hpp"

namespace tessaryn {

/// A cross-process advisory lock on a folder itself, held for the life of the object: flock(2) on a
/// descriptor of the folder. Unlike `FileLock` it places no lock file among the folder's contents,
/// which matters for folders that belong to the user, such as an export folder of notes.
///
/// The folder must already exist; links in its path are followed, so processes that name one folder
/// through different links share one lock. Taking the lock waits for other holders (shared holders
/// exclude only exclusive ones), and an interrupting signal does not end the wait. Throws the file
/// system's error when the folder cannot be opened or locked.
///
/// The lock is not re-entrant: each holding opens its own descriptor, so a thread that takes an
/// exclusive lock on a folder it already holds waits for itself.
class FolderLock {
 public:
  enum class Mode : std::uint8_t { shared, exclusive };

  FolderLock(const std::filesystem::path& folder, Mode mode);
  /// Unlocks, then closes the folder's descriptor.
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  FileDescriptor folder_;
};

/// Runs `body` while holding a `FolderLock` on `folder` and returns what it returns. The lock is
/// released whether `body` returns or throws; when it cannot be taken, `body` does not run.
template <typename Body>
auto withFolderLock(const std::filesystem::path& folder, FolderLock::Mode mode, Body&& body)
    -> std::invoke_result_t<Body&> {
  const FolderLock lock(folder, mode);
  return std::invoke(body);
}

}  // namespace tessaryn
