#include "tessaryn/foundation/os/folder_walk.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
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

// Why a folder below the root could not be entered: the call that failed and its errno.
struct FolderFailure {
  const char* operation = nullptr;
  int error = 0;
};

// The names in an open folder, sorted; the folder's own descriptor stays open for the walk.
std::optional<FolderFailure> readNames(const FileDescriptor& folder, std::vector<std::string>& names) {
  const int copy = ::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return FolderFailure{"dup", errno};
  DIR* stream = ::fdopendir(copy);
  if (!stream) {
    const int error = errno;
    ::close(copy);
    return FolderFailure{"opendir", error};
  }
  // The copy shares the read position with the original, which may have been read before.
  ::rewinddir(stream);
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
    errno = 0;
  }
  const int error = errno;
  ::closedir(stream);
  if (error != 0) return FolderFailure{"readdir", error};
  std::sort(names.begin(), names.end());
  return std::nullopt;
}

// One folder the walk is inside: its descriptor, its names and how far the walk has come in them.
struct Level {
  FileDescriptor folder;
  std::vector<std::string> names;
  std::size_t next = 0;
  std::size_t relativeLength = 0;  ///< Of the folder's own path from the root.
};

class Walk {
 public:
  Walk(const std::filesystem::path& root, const std::function<WalkAction(const WalkEntry&)>& visit,
       const UnreadableFolderHandler& unreadableFolder, const UnreadableEntryHandler& unreadableEntry,
       const FolderWalkLimits& limits)
      : root_(root),
        visit_(visit),
        unreadableFolder_(unreadableFolder),
        unreadableEntry_(unreadableEntry),
        limits_(limits) {}

  FolderWalkCounts run(FileDescriptor folder) {
    Level top{.folder = std::move(folder), .names = {}, .next = 0, .relativeLength = 0};
    if (const auto failure = readNames(top.folder, top.names))
      throwFileError(failure->operation, root_, failure->error);
    levels_.push_back(std::move(top));
    while (!levels_.empty()) {
      Level& level = levels_.back();
      if (level.next == level.names.size()) {
        levels_.pop_back();
        continue;
      }
      const std::string name = level.names[level.next++];
      relative_.resize(level.relativeLength);
      if (!relative_.empty()) relative_ += '/';
      relative_ += name;
      if (!visitEntry(name)) break;
    }
    return counts_;
  }

 private:
  // Visits the entry `name` of the innermost level, at `relative_`, and enters it when it is a
  // folder to enter. Returns false once the visitor has asked to stop.
  bool visitEntry(const std::string& name) {
    const int folder = levels_.back().folder.get();
    struct stat status{};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      const int error = errno;
      if (error == ENOENT) return true;
      if (!unreadableEntry_) throwFileError("lstat", root_ / relative_, error);
      unreadableEntry_(root_ / relative_, std::error_code(error, std::generic_category()));
      return true;
    }
    const WalkEntry entry = entryOf(status);
    const WalkAction action = visit_(entry);
    if (action == WalkAction::stop) return false;
    if (action == WalkAction::skipChildren || entry.type != FileType::directory) return true;
    if (levels_.size() >= limits_.maximumDepth) {
      ++counts_.foldersTooDeep;
      return true;
    }
    enter(name, status);
    return true;
  }

  // Opens and lists the folder that was examined, and makes it the innermost level; leaves it out
  // when it was replaced since (by a link, a file or another folder) or removed: the walk never
  // enters anything it did not report.
  void enter(const std::string& name, const struct stat& seen) {
    Level level{.folder = {}, .names = {}, .next = 0, .relativeLength = relative_.size()};
    level.folder = FileDescriptor::tryOpenAt(levels_.back().folder, name.c_str(), folderFlags);
    if (!level.folder.isValid()) {
      if (errno == ENOENT || errno == ELOOP || errno == ENOTDIR) return;
      return failed({"open", errno});
    }
    struct stat opened{};
    if (::fstat(level.folder.get(), &opened) != 0) return failed({"fstat", errno});
    if (opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino) return;
    if (const auto failure = readNames(level.folder, level.names)) return failed(*failure);
    levels_.push_back(std::move(level));
  }

  void failed(const FolderFailure& failure) {
    const std::filesystem::path folder = root_ / relative_;
    if (!unreadableFolder_) throwFileError(failure.operation, folder, failure.error);
    unreadableFolder_(folder, std::error_code(failure.error, std::generic_category()));
  }

  WalkEntry entryOf(const struct stat& status) const {
    WalkEntry entry;
    entry.relativePath = relative_;
    entry.path = root_ / entry.relativePath;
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

  const std::filesystem::path& root_;
  const std::function<WalkAction(const WalkEntry&)>& visit_;
  const UnreadableFolderHandler& unreadableFolder_;
  const UnreadableEntryHandler& unreadableEntry_;
  const FolderWalkLimits& limits_;
  std::vector<Level> levels_;
  std::string relative_;  ///< From the root to the entry in hand.
  FolderWalkCounts counts_;
};

}  // namespace

FileType fileTypeOf(mode_t mode) {
  if (S_ISREG(mode)) return FileType::regular;
  if (S_ISDIR(mode)) return FileType::directory;
  if (S_ISLNK(mode)) return FileType::symbolicLink;
  return FileType::other;
}

FolderWalkCounts walkFolderTree(const std::filesystem::path& root,
                                const std::function<WalkAction(const WalkEntry&)>& visit,
                                const UnreadableFolderHandler& unreadableFolder,
                                const UnreadableEntryHandler& unreadableEntry, const FolderWalkLimits& limits) {
  FileDescriptor folder = FileDescriptor::open(root, folderFlags);
  return Walk(root, visit, unreadableFolder, unreadableEntry, limits).run(std::move(folder));
}

}  // namespace tessaryn
