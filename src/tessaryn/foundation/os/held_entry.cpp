#include "tessaryn/foundation/os/held_entry.hpp"

#include <fcntl.h>

#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {

HeldEntry::HeldEntry(const std::filesystem::path& item) : descriptor_(FileDescriptor::open(item, O_PATH | O_NOFOLLOW)) {
  if (::fstat(descriptor_.get(), &status_) != 0) throwFileError("fstat", item);
}

bool HeldEntry::isAt(const std::filesystem::path& location) const {
  struct stat status{};
  if (::lstat(location.c_str(), &status) != 0) return false;
  return !S_ISLNK(status.st_mode) && status.st_dev == status_.st_dev && status.st_ino == status_.st_ino;
}

}  // namespace tessaryn
