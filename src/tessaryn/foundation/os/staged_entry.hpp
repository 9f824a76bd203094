#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tessaryn/foundation/os/file_descriptor.hpp"

namespace tessaryn {

/// An entry moved aside for the one step that hands it on by its path (to the Trash), so that what is
/// handed on is the entry that was proved, not whatever a process put at the proved path meanwhile.
///
/// Staging renames the entry, through a descriptor of its folder, into a new private folder (0700)
/// beside it, ".<uuid>.staging", where it keeps its name: `path()`. Nothing is ever replaced. The
/// caller then proves the entry at `path()` (`status()` tells what now stands there, without following
/// a link) and hands that path on. When the object ends, an entry still in the staging folder (it was
/// not handed on) goes back to its name, and the staging folder, once empty, is removed; an entry
/// that cannot go back, because something took its name, stays in the staging folder.
class StagedEntry {
 public:
  /// Opens the folder of `item` (a link at the folder's own name is refused) and chooses the staging
  /// folder; nothing moves yet. Throws the file system's error.
  explicit StagedEntry(const std::filesystem::path& item);
  ~StagedEntry();
  StagedEntry(const StagedEntry&) = delete;
  StagedEntry& operator=(const StagedEntry&) = delete;

  /// Where the entry stands once staged.
  const std::filesystem::path& path() const { return staged_; }

  /// Creates the staging folder and moves the entry into it. Throws the file system's error, with
  /// the entry left at its name.
  void stage();

  /// The status of what stands at `path()`, not following a link; throws the file system's error.
  struct stat status() const;

 private:
  void restore() noexcept;

  std::string name_;
  std::string stagingName_;
  std::filesystem::path staged_;
  FileDescriptor folder_;
  FileDescriptor staging_;
};

}  // namespace tessaryn
