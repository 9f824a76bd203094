#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/foundation/os/left_over_files.hpp"

/// The hidden names under which the library builds an item in a chat's folder before it moves the
/// item to its own name, and what a writer that was killed leaves there.
///
/// Every writer in a chat's folder holds the collection lease, so whatever the lease's holder finds
/// under one of these names was left by a writer that was killed. Each name is its build's prefix
/// and a new UUID in upper case; every file of a chat's folder is also written atomically, through
/// the temporary of foundation/os/atomic_write. Nothing of the user's is ever named so, and an entry
/// of another kind than its build makes (a link, a file where a folder is built) is never taken for
/// a leftover.
namespace tessaryn::ChatFolderBuilds {

enum class Build : std::uint8_t {
  compressedArchive,  ///< A single-file archive written beside its plain source (a file).
  frameFolder,        ///< A frame folder built beside its single-file archive (a folder of files).
  sharedCopy,         ///< A link to the copy a duplicate shares, about to take the duplicate's name.
  sharingRecovery,    ///< The duplicate's second name while it is being shared.
};

/// A new hidden name for an item of `build`: its prefix and a new upper-case UUID.
std::string newName(Build build);

/// The build whose hidden name `name` is, or nothing.
std::optional<Build> buildNamed(std::string_view name);

/// What a killed writer leaves in a chat's folder under `name`: a file (an atomic write's temporary,
/// or a build that makes a file), a folder of files (a frame folder), or nothing of the library's.
LeftOver leftOverNamed(std::string_view name);

}  // namespace tessaryn::ChatFolderBuilds
