#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tessaryn {

/// The first `folder / name` that is an executable regular file (links followed), trying the
/// folders in the order given; nothing when none is. A file that exists but is not executable, and
/// a folder of that name, are passed over. A name with a "/" or an empty name finds nothing, so a
/// name can never step out of the folders.
std::optional<std::filesystem::path> findExecutable(std::string_view name,
                                                    std::span<const std::filesystem::path> folders);

/// The folders of a PATH value split at ":", in order, keeping only absolute entries: an empty or
/// relative entry would make the search depend on the current folder. Duplicates are kept.
std::vector<std::filesystem::path> absoluteSearchFolders(std::string_view pathValue);

}  // namespace tessaryn
