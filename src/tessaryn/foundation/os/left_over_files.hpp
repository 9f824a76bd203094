#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace tessaryn {

/// Says whether an entry's name is one that the caller's sweep is after.
using EntryNameTest = std::function<bool(std::string_view name)>;

/// Removes from `folder` every regular file whose name `isLeftOver` accepts; a link is never
/// followed or removed, and neither is a folder or any other kind of entry. Only a caller that holds
/// the lock every writer of such files holds may call it: each one is then what a killed write left.
/// Removing them only tidies, so a folder that cannot be listed, or a file that cannot be removed, is
/// passed over.
void removeLeftOverFiles(const std::filesystem::path& folder, const EntryNameTest& isLeftOver);

/// The same removal in each folder directly inside `folder` whose name `isSubfolder` accepts. A link
/// in `folder` is never entered, whatever it points to, and nothing deeper is looked at. Every
/// subfolder is opened through the listing of `folder`, so a sweep over many of them costs one
/// listing each and no look-up of their paths.
void removeLeftOverFilesInSubfolders(const std::filesystem::path& folder, const EntryNameTest& isSubfolder,
                                     const EntryNameTest& isLeftOver);

}  // namespace tessaryn
