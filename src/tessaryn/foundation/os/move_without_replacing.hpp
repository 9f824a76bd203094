#pragma once

#include <filesystem>

namespace tessaryn {

/// Moves the file or folder at `from` to `to` in one step, failing with the file system's error
/// (`std::errc::file_exists`) when anything is already at `to`; what is there is never replaced.
/// Both must lie on one file system. A symbolic link at `from` is moved itself, never followed.
///
/// Where the file system refuses an atomic no-replace rename, `moveWithoutReplacingPortably` does
/// the same work.
void moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

/// The fallback of `moveWithoutReplacing`: a file is hard-linked at `to` (which fails when the name
/// is taken) and then unlinked at `from`; a folder is renamed over an empty folder that this call
/// has just created at `to`. Either way nothing that was already at `to` is replaced.
void moveWithoutReplacingPortably(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace tessaryn
