#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <system_error>

#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// The type of an entry as lstat(2) reports it: a link is a link, whatever it points to.
enum class FileType : std::uint8_t { regular, directory, symbolicLink, other };

/// The type of the `st_mode` of a stat(2) result.
FileType fileTypeOf(mode_t mode);

/// One entry below the root of a walk.
struct WalkEntry {
  std::filesystem::path path;          ///< The root joined with `relativePath`.
  std::filesystem::path relativePath;  ///< From the root, for example "chats/2024/a.json".
  FileType type = FileType::other;
  std::uint64_t size = 0;
  std::uint64_t linkCount = 0;
  mode_t permissions = 0;  ///< The permission bits, mode & 07777.
  uid_t owner = 0;
  Date modified;
  std::uint64_t device = 0;          ///< The file system holding the entry.
  std::uint64_t inode = 0;           ///< Its file number there; with `device`, one key per physical file.
  std::uint64_t allocatedBytes = 0;  ///< Blocks allocated on disk, in bytes.
};

/// Receives a folder below the root that could not be opened or listed, and the reason.
using UnreadableFolderHandler = std::function<void(const std::filesystem::path& folder, const std::error_code& error)>;

/// Receives an entry below the root whose properties could not be read, and the reason.
using UnreadableEntryHandler = std::function<void(const std::filesystem::path& entry, const std::error_code& error)>;

/// What a walk does after an entry.
enum class WalkAction : std::uint8_t {
  proceed,       ///< Go on, and enter the entry when it is a folder.
  skipChildren,  ///< Go on, but leave this folder's contents out.
  stop,          ///< End the walk now.
};

/// How deep a walk goes. Each level below the root holds one open descriptor while the walk is
/// inside it, so the depth also bounds the descriptors a walk needs.
struct FolderWalkLimits {
  /// Entries down to this many levels below the root are visited; a folder at the last level is
  /// visited but not entered.
  std::size_t maximumDepth = 256;
};

/// What a walk passed over without telling its handlers.
struct FolderWalkCounts {
  std::uint64_t foldersTooDeep = 0;  ///< Folders at the last level, visited but not entered.

  bool operator==(const FolderWalkCounts&) const = default;
};

/// Visits everything below the folder `root`, depth first, each folder's entries in byte order of
/// their names, a folder before its contents. Nothing is ever followed: a symbolic link is reported
/// as a link and not entered, and the walk descends through open folder descriptors, so a folder
/// swapped for a link while the walk runs is left out rather than followed. Entries that vanish
/// while the walk runs are left out. `root` itself must be a folder, not a link to one.
///
/// The walk keeps one level of state (a descriptor and the folder's names) for each folder it is
/// inside, never a call frame, so its memory grows with the depth and the width of the folders it
/// is in, and a tree deeper than `limits.maximumDepth` is cut there and counted in the result.
///
/// Throws the file system's error when `root` or a folder below it cannot be read, and whatever
/// `visit` throws. With `unreadableFolder` given, a folder below the root that cannot be opened or
/// listed is handed to it instead and left out, and the walk goes on; `root` itself still throws.
/// With `unreadableEntry` given, an entry whose properties cannot be read (for a reason other than
/// its having vanished) is handed to it instead, never visited, and the walk goes on.
FolderWalkCounts walkFolderTree(const std::filesystem::path& root,
                                const std::function<WalkAction(const WalkEntry&)>& visit,
                                const UnreadableFolderHandler& unreadableFolder = {},
                                const UnreadableEntryHandler& unreadableEntry = {},
                                const FolderWalkLimits& limits = {});

}  // namespace tessaryn
