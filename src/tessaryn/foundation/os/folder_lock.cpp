#include "tessaryn/foundation/os/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {

FolderLock::FolderLock(const std::filesystem::path& folder, Mode mode)
    : folder_(FileDescriptor::open(folder, O_RDONLY | O_DIRECTORY | O_NOCTTY)) {
  const int operation = mode == Mode::exclusive ? LOCK_EX : LOCK_SH;
  while (::flock(folder_.get(), operation) != 0) {
    if (errno != EINTR) throwFileError("flock", folder);
  }
}

FolderLock::~FolderLock() { ::flock(folder_.get(), LOCK_UN); }

}  // namespace tessaryn
