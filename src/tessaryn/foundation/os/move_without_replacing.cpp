#include "tessaryn/foundation/os/move_without_replacing.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {
namespace {

// The answers of a file system, or of a kernel, that has no no-replace rename.
bool isRefusedFlag(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

bool isFolder(const std::filesystem::path& path) {
  struct stat status{};
  if (::lstat(path.c_str(), &status) != 0) throwFileError("lstat", path);
  return S_ISDIR(status.st_mode);
}

void moveFileByLinking(const std::filesystem::path& from, const std::filesystem::path& to) {
  // link(2) neither follows a symbolic link at `from` nor replaces anything at `to`.
  if (::link(from.c_str(), to.c_str()) != 0) throwFileError("link", to);
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    throwFileError("unlink", from, error);
  }
}

void moveFolderOverPlaceholder(const std::filesystem::path& from, const std::filesystem::path& to) {
  // rename(2) replaces only an empty folder; creating it here is what claims the name, and anything
  // put into it meanwhile makes the rename fail instead of being lost.
  if (::mkdir(to.c_str(), 0700) != 0) throwFileError("mkdir", to);
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int error = errno;
    ::rmdir(to.c_str());
    throwFileError("rename", to, error);
  }
}

}  // namespace

void moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
  const int error = errno;
  if (!isRefusedFlag(error)) throwFileError("rename", to, error);
  moveWithoutReplacingPortably(from, to);
}

void moveWithoutReplacingPortably(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (isFolder(from)) {
    moveFolderOverPlaceholder(from, to);
  } else {
    moveFileByLinking(from, to);
  }
}

}  // namespace tessaryn
