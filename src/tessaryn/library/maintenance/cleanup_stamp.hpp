#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// The type a maintenance caller requires of an item.
enum class CleanupItemType : std::uint8_t { regularFile, directory };

/// Whether every component between the root and the item is checked for symbolic links. Everything
/// a cleanup may act on, or that guards a cleanup, is checked; only entries counted inside a folder
/// whose walk already refuses links may skip it.
enum class ComponentCheck : std::uint8_t { everyComponent, itemOnly };

/// The identity and state of one item inside the library root at review time, so that the apply step
/// can prove it is about to touch the item the user reviewed. Taking a stamp is also the path guard of
/// all storage maintenance: it refuses a path that leaves the root, holds "." or "..", passes through
/// a symbolic link or names an item of the wrong type. Stamps live in memory only.
struct CleanupStamp {
  std::string path;  ///< Absolute, below the canonical root, without "." or "..".
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t bytes = 0;
  Date modified;
  int permissions = 0;  ///< The permission bits, mode & 07777.
  int links = 1;
  std::int64_t allocated = 0;  ///< Blocks allocated on disk, in bytes.
  bool directory = false;      ///< The type the caller required.

  /// Takes a stamp of `item`, which must lie strictly below `root` (a root from `canonicalCleanupRoot`).
  /// Throws `TessarynError::configuration` with "Cleanup path is outside its allowed folder." for a
  /// path outside the root or with a "." or ".." component, "Cleanup does not follow symlinks." for
  /// a link on the way (with `ComponentCheck::everyComponent`), and "Cleanup file is unavailable or
  /// has an unsupported type." for an item of another type. A missing item gives the file system's
  /// error. Changes nothing on disk.
  static CleanupStamp take(const std::filesystem::path& item, const std::filesystem::path& root, CleanupItemType type,
                           ComponentCheck check = ComponentCheck::everyComponent);

  /// All nine fields are equal.
  bool operator==(const CleanupStamp&) const = default;

  /// The same item, unchanged: equal but for the link count and the allocation, which sharing
  /// storage with another file changes.
  bool isSameFile(const CleanupStamp& other) const;

  /// "device:inode", one key per physical file.
  std::string inodeKey() const;
  /// "device:bytes:permissions": files on one file system that could be identical copies.
  std::string sizeKey() const;
};

/// The root that every cleanup compares against: `storePath` with "." and ".." folded and symbolic
/// links resolved. Review and apply both call it, so both see the same root text.
std::filesystem::path canonicalCleanupRoot(const std::filesystem::path& storePath);

/// The stamps grouped by `inodeKey` and by `sizeKey`, each group in input order.
std::map<std::string, std::vector<CleanupStamp>> groupedByInode(const std::vector<CleanupStamp>& stamps);
std::map<std::string, std::vector<CleanupStamp>> groupedBySizeKey(const std::vector<CleanupStamp>& stamps);

/// The path of `stamp` relative to `root`, without a leading slash.
std::string rootRelativePath(const CleanupStamp& stamp, const std::filesystem::path& root);

}  // namespace tessaryn
