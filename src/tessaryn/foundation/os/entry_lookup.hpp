#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>

namespace tessaryn {

/// The properties of the entry at `path`, links not followed (lstat(2)), or std::nullopt when
/// nothing is there. Nothing is there when the name is missing (ENOENT) or when a folder on the
/// way is a plain file (ENOTDIR), for no entry can stand below a file. Any other failure, an I/O
/// error or a refused search among them, throws the file system's error: a caller that took such
/// a path for missing would write over, or fail to keep, what may well be there.
std::optional<struct stat> lstatIfPresent(const std::filesystem::path& path);

/// Whether anything, a dangling link included, is at `path`; fails as `lstatIfPresent` does.
bool entryIsPresent(const std::filesystem::path& path);

}  // namespace tessaryn
