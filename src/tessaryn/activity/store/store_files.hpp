#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "tessaryn/foundation/os/folder_walk.hpp"

namespace tessaryn {

/// The file rules of the activity store, in the pieces its operations share. `ActivityStore`'s
/// `checkPath`, `readRecord` and `writeAtomically` are built from them; operations that work through
/// a whole folder test the folder's ancestors once and each file from its listing.
namespace ActivityStoreFiles {

/// Whether anything, a dangling link included, is at `path`.
bool hasItemAt(const std::filesystem::path& path);

/// Refuses the item at a tested path itself: a symbolic link, or a regular file with more than one
/// hard link. Folders and other types pass.
void requireUnsharedItem(FileType type, std::uint64_t linkCount);

/// Refuses a symbolic link, as the path test does for each folder above a path.
void requireNoLink(FileType type);

/// The bytes of a file whose path has passed the path test: at most 131072 of them, and never
/// through a link at the last component (one that appeared since the test is refused too).
std::string readTestedFile(const std::filesystem::path& path);

/// Replaces the file at a tested path with `bytes`, creating its folder and any missing folders
/// above it with mode 0700; the file is created with mode 0600 and synced.
void replaceTestedFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace ActivityStoreFiles
}  // namespace tessaryn
