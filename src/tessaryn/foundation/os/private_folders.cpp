#include "tessaryn/foundation/os/private_folders.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {
namespace {

constexpr mode_t privateFolderMode = 0700;

// mkdir(2) applies the umask; the mode is set again on the new folder itself, never through a link.
void setPrivateMode(const std::filesystem::path& path) {
  const FileDescriptor folder = FileDescriptor::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (::fchmod(folder.get(), privateFolderMode) != 0) throwFileError("chmod", path);
}

bool isFolderFollowingLinks(const std::filesystem::path& path) {
  struct stat status{};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Creates `path`; true when it is new, false when a folder was there already.
bool makeFolder(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), privateFolderMode) == 0) return true;
  const int error = errno;
  if (error == EEXIST && isFolderFollowingLinks(path)) return false;
  throwFileError("mkdir", path, error == EEXIST ? ENOTDIR : error);
}

}  // namespace

void createPrivateFolder(const std::filesystem::path& path) {
  if (::mkdir(path.c_str(), privateFolderMode) != 0) throwFileError("mkdir", path);
  setPrivateMode(path);
}

void createPrivateFolders(const std::filesystem::path& path) {
  const auto normal = path.lexically_normal();
  const auto folder = normal.has_filename() ? normal : normal.parent_path();
  if (folder.empty() || isFolderFollowingLinks(folder)) return;
  const auto parent = folder.parent_path();
  if (!parent.empty() && parent != folder) createPrivateFolders(parent);
  if (makeFolder(folder)) setPrivateMode(folder);
}

bool isPrivateFolder(const std::filesystem::path& path) {
  struct stat status{};
  if (::lstat(path.c_str(), &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

}  // namespace tessaryn
