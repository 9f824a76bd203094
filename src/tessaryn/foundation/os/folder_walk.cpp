#include "tessaryn/foundation/os/folder_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {
namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW;

Date modificationDateOf(const struct stat& status) {
  return Date::fromSecondsSince1970(static_cast<double>(status.st_mtim.tv_sec) +
                                    static_cast<double>(status.st_mtim.tv_nsec) / 1e9);
}

// The names in an open folder, sorted; the folder's own descriptor stays open for the walk.
std::vector<std::string> namesIn(const FileDescriptor& folder, const std::filesystem::path& path) {
  const int copy = ::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) throwFileError("dup", path);
  DIR* stream = ::fdopendir(copy);
  if (!stream) {
    const int error = errno;
    ::close(copy);
    throwFileError("opendir", path, error);
  }
  // The copy shares the read position with the original, which may have been read before.
  ::rewinddir(stream);
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
    errno = 0;
  }
  const int error = errno;
  ::closedir(stream);
  if (error != 0) throwFileError("readdir", path, error);
  std::sort(names.begin(), names.end());
  return names;
}

class Walk {
 public:
  Walk(const std::filesystem::path& root, const std::function<WalkAction(const WalkEntry&)>& visit,
       const UnreadableFolderHandler& unreadableFolder, const UnreadableEntryHandler& unreadableEntry)
      : root_(root), visit_(visit), unreadableFolder_(unreadableFolder), unreadableEntry_(unreadableEntry) {}

  // Returns false once the visitor has asked to stop.
  bool walkFolder(const FileDescriptor& folder, const std::filesystem::path& relative) {
    for (const auto& name : namesIn(folder, root_ / relative)) {
      if (!visitEntry(folder, relative / name, name)) return false;
    }
    return true;
  }

 private:
  bool visitEntry(const FileDescriptor& folder, const std::filesystem::path& relative, const std::string& name) {
    struct stat status{};
    if (::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      const int error = errno;
      if (error == ENOENT) return true;
      if (!unreadableEntry_) throwFileError("lstat", root_ / relative, error);
      unreadableEntry_(root_ / relative, std::error_code(error, std::generic_category()));
      return true;
    }
    const WalkEntry entry = entryOf(relative, status);
    const WalkAction action = visit_(entry);
    if (action == WalkAction::stop) return false;
    if (action == WalkAction::skipChildren || entry.type != FileType::directory) return true;
    if (!unreadableFolder_) {
      const FileDescriptor child = openSameFolder(folder, name, relative, status);
      return !child.isValid() || walkFolder(child, relative);
    }
    try {
      const FileDescriptor child = openSameFolder(folder, name, relative, status);
      return !child.isValid() || walkFolder(child, relative);
    } catch (const std::filesystem::filesystem_error& error) {
      // Only this folder's own failure is its handler's; a failure deeper down was reported there.
      if (error.path1() != root_ / relative) throw;
      unreadableFolder_(root_ / relative, error.code());
      return true;
    }
  }

  WalkEntry entryOf(const std::filesystem::path& relative, const struct stat& status) const {
    WalkEntry entry;
    entry.path = root_ / relative;
    entry.relativePath = relative;
    entry.type = fileTypeOf(status.st_mode);
    entry.size = static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0));
    entry.linkCount = status.st_nlink;
    entry.permissions = status.st_mode & 07777;
    entry.owner = status.st_uid;
    entry.modified = modificationDateOf(status);
    entry.device = static_cast<std::uint64_t>(status.st_dev);
    entry.inode = static_cast<std::uint64_t>(status.st_ino);
    entry.allocatedBytes = static_cast<std::uint64_t>(std::max<blkcnt_t>(status.st_blocks, 0)) * 512;
    return entry;
  }

  // Opens the folder that was examined, or nothing when it was replaced since (by a link, a file or
  // another folder) or removed: the walk never enters anything it did not report.
  FileDescriptor openSameFolder(const FileDescriptor& folder, const std::string& name,
                                const std::filesystem::path& relative, const struct stat& seen) const {
    FileDescriptor child = FileDescriptor::tryOpenAt(folder, name.c_str(), folderFlags);
    if (!child.isValid()) {
      if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) return {};
      throwFileError("open", root_ / relative);
    }
    const struct stat opened = statusOf(child, root_ / relative);
    if (opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino) return {};
    return child;
  }

  const std::filesystem::path& root_;
  const std::function<WalkAction(const WalkEntry&)>& visit_;
  const UnreadableFolderHandler& unreadableFolder_;
  const UnreadableEntryHandler& unreadableEntry_;
};

}  // namespace

FileType fileTypeOf(mode_t mode) {
  if (S_ISREG(mode)) return FileType::regular;
  if (S_ISDIR(mode)) return FileType::directory;
  if (S_ISLNK(mode)) return FileType::symbolicLink;
  return FileType::other;
}

void walkFolderTree(const std::filesystem::path& root, const std::function<WalkAction(const WalkEntry&)>& visit,
                    const UnreadableFolderHandler& unreadableFolder, const UnreadableEntryHandler& unreadableEntry) {
  const FileDescriptor folder = FileDescriptor::open(root, folderFlags);
  Walk(root, visit, unreadableFolder, unreadableEntry).walkFolder(folder, {});
}

}  // namespace tessaryn
