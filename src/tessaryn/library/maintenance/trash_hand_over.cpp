#include "tessaryn/library/maintenance/trash_hand_over.hpp"

#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {

TrashHandOver::TrashHandOver(const std::filesystem::path& item) : item_(item), held_(item) {}

bool TrashHandOver::isStillAtItsPlace(std::uint64_t device, std::uint64_t inode) const {
  const struct stat& held = held_.status();
  return static_cast<std::uint64_t>(held.st_dev) == device && static_cast<std::uint64_t>(held.st_ino) == inode &&
         held_.isAt(item_);
}

std::filesystem::path TrashHandOver::moveToTrash(const MoveToTrash& move) const {
  const std::filesystem::path location = move(item_);
  if (!held_.isAt(location))
    throw TessarynError::configuration("Something other than the reviewed item went to the Trash, at " +
                                       location.string() + ". Review again.");
  return location;
}

}  // namespace tessaryn
