#pragma once

#include <filesystem>

namespace tessaryn {

/// Creates the one new folder `path` with mode 0700, exactly. Fails with the file system's error
/// (`std::errc::file_exists`) when anything is already there, so creating it is also a claim on the
/// name.
void createPrivateFolder(const std::filesystem::path& path);

/// Makes sure the folder `path` exists: it and any missing folders above it are created with mode
/// 0700; folders that exist already keep their mode. Fails with the file system's error when
/// something other than a folder stands in the way.
void createPrivateFolders(const std::filesystem::path& path);

/// True when `path` is a folder itself (not a link to one), owned by this process's user, with no
/// access at all for group or others.
bool isPrivateFolder(const std::filesystem::path& path);

}  // namespace tessaryn
