#pragma once

#include <sys/stat.h>

#include <filesystem>

#include "tessaryn/foundation/os/file_descriptor.hpp"

namespace tessaryn {

/// An entry held by a descriptor from its proof until the step that hands it on by its path (to the
/// Trash), so that what was handed on can be told apart from whatever a process put at the path
/// meanwhile. The descriptor refers to the entry itself, never to what a link names, and keeps the
/// entry's inode from being reused while it is held.
class HeldEntry {
 public:
  /// Holds what stands at `item`, without following a link (a link is held as the link itself).
  /// Throws the file system's error.
  explicit HeldEntry(const std::filesystem::path& item);

  /// The status of the held entry.
  const struct stat& status() const { return status_; }

  /// Whether `location` names the held entry itself: not a link, on its device with its inode.
  /// Gives false when nothing can be looked at there.
  bool isAt(const std::filesystem::path& location) const;

 private:
  FileDescriptor descriptor_;
  struct stat status_{};
};

}  // namespace tessaryn
