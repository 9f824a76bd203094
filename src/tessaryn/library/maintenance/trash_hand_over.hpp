#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

#include "tessaryn/foundation/os/held_entry.hpp"

namespace tessaryn {

/// Moves one file or folder to the Trash and returns where it went there; throws when it could not.
/// The caller supplies it: the Trash lies outside the library. It is handed each item at its own
/// place, so that a Trash that records where an item came from can put it back there; it must move
/// the item (keep its inode), since what it returns is checked to be the item it was handed.
using MoveToTrash = std::function<std::filesystem::path(const std::filesystem::path& item)>;

/// One item on its way to the Trash, held from before its last proof until the Trash has taken it.
/// The caller proves the item by its path as it always does and then asks `isStillAtItsPlace`, which
/// tells whether the path still names the held entry; `moveToTrash` then hands the path on and
/// checks that what the Trash took is that entry. An item swapped for another entry (a link, a copy)
/// after its proof is never counted as moved: the move then fails.
class TrashHandOver {
 public:
  /// Holds what stands at `item`; throws the file system's error.
  explicit TrashHandOver(const std::filesystem::path& item);

  /// The status of the held entry, as it was when it was taken hold of.
  const struct stat& heldStatus() const { return held_.status(); }

  /// Whether `item` still names the held entry, on the device and with the inode it was proved with.
  bool isStillAtItsPlace(std::uint64_t device, std::uint64_t inode) const;

  /// Hands the item to the Trash and returns where it went. Throws what the Trash threw, and a
  /// configuration error naming the location when what the Trash took is not the held entry.
  std::filesystem::path moveToTrash(const MoveToTrash& move) const;

 private:
  std::filesystem::path item_;
  HeldEntry held_;
};

}  // namespace tessaryn
