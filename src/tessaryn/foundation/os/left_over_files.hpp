#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace tessaryn {

/// Removes from `folder` every regular file whose name `isLeftOver` accepts; a link is never
/// followed or removed, and neither is a folder or any other kind of entry. Only a caller that holds
/// the lock every writer of such files holds may call it: each one is then what a killed write left.
/// Removing them only tidies, so a folder that cannot be listed, or a file that cannot be removed, is
/// passed over.
void removeLeftOverFiles(const std::filesystem::path& folder,
                         const std::function<bool(std::string_view name)>& isLeftOver);

}  // namespace tessaryn
