#include "tessaryn/foundation/os/staged_entry.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/foundation/os/path_components.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view stagingSuffix = ".staging";

// The answers of a file system, or of a kernel, that has no no-replace rename.
bool isRefusedFlag(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

bool isTaken(const FileDescriptor& folder, const char* name) {
  struct stat status{};
  return ::fstatat(folder.get(), name, &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// Renames `name` from one open folder to another without replacing what the target holds. Where
// the no-replace flag is refused, the target is looked at first: the staging folder is new and
// private, and the way back is taken only while the entry's own name is free.
int renameWithoutReplacing(const FileDescriptor& from, const FileDescriptor& to, const char* name) {
  if (::renameat2(from.get(), name, to.get(), name, RENAME_NOREPLACE) == 0) return 0;
  if (!isRefusedFlag(errno)) return -1;
  if (isTaken(to, name)) {
    errno = EEXIST;
    return -1;
  }
  return ::renameat(from.get(), name, to.get(), name);
}

}  // namespace

StagedEntry::StagedEntry(const std::filesystem::path& item)
    : name_(item.filename().string()),
      stagingName_("." + Uuid::random().lowercaseText() + std::string(stagingSuffix)),
      folder_(FileDescriptor::open(folderOf(item), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY)) {
  if (name_.empty() || name_ == "." || name_ == "..") throwFileError("rename", item, EINVAL);
  staged_ = folderOf(item) / stagingName_ / name_;
}

void StagedEntry::stage() {
  if (::mkdirat(folder_.get(), stagingName_.c_str(), 0700) != 0) throwFileError("mkdir", staged_.parent_path());
  staging_ = FileDescriptor::tryOpenAt(folder_, stagingName_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NOCTTY);
  if (!staging_) {
    const int error = errno;
    ::unlinkat(folder_.get(), stagingName_.c_str(), AT_REMOVEDIR);
    throwFileError("open", staged_.parent_path(), error);
  }
  if (renameWithoutReplacing(folder_, staging_, name_.c_str()) != 0) {
    const int error = errno;
    staging_.reset();
    ::unlinkat(folder_.get(), stagingName_.c_str(), AT_REMOVEDIR);
    throwFileError("rename", staged_, error);
  }
}

struct stat StagedEntry::status() const {
  struct stat status{};
  if (!staging_ || ::fstatat(staging_.get(), name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
    throwFileError("lstat", staged_, staging_ ? errno : ENOENT);
  return status;
}

void StagedEntry::restore() noexcept {
  if (isTaken(staging_, name_.c_str())) renameWithoutReplacing(staging_, folder_, name_.c_str());
}

StagedEntry::~StagedEntry() {
  if (!staging_) return;
  restore();
  staging_.reset();
  // Fails, and so keeps the entry, when it could not go back.
  ::unlinkat(folder_.get(), stagingName_.c_str(), AT_REMOVEDIR);
}

}  // namespace tessaryn
