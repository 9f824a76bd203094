#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaryn {

/// Says whether an entry's name is one that the caller's sweep is after.
using EntryNameTest = std::function<bool(std::string_view name)>;

/// Removes from `folder` every regular file whose name `isLeftOver` accepts; a link is never
/// followed or removed, and neither is a folder or any other kind of entry. Only a caller that holds
/// the lock every writer of such files holds may call it: each one is then what a killed write left.
/// Removing them only tidies, so a folder that cannot be listed, or a file that cannot be removed, is
/// passed over.
void removeLeftOverFiles(const std::filesystem::path& folder, const EntryNameTest& isLeftOver);

/// What a sweep makes of an entry, told by its name alone.
enum class LeftOver : std::uint8_t {
  none,           ///< Not the sweep's: kept.
  file,           ///< Removed when it is a regular file; any other kind of entry is kept.
  folderOfFiles,  ///< Removed, with what it holds, when it is a folder that holds only regular files;
                  ///< a folder that holds anything else is kept whole, and so is any other kind of entry.
};

/// Says what a sweep makes of an entry's name.
using LeftOverTest = std::function<LeftOver(std::string_view name)>;

/// One folder as a sweep left it.
struct SweptFolder {
  std::filesystem::path path;
  std::vector<std::string> removed;    ///< The names of the leftovers removed, in listing order.
  std::vector<std::string> remaining;  ///< The names of every other entry, in listing order.
};

/// Sweeps each folder directly inside `folder` whose name `isSubfolder` accepts: every entry of it
/// that `classify` takes for a leftover is removed as its kind says, and then `swept` (when given)
/// is handed the subfolder as the sweep left it. A link in `folder` is never entered, whatever it
/// points to, and nothing deeper than a left-over folder's own files is looked at. Every subfolder is
/// opened through the listing of `folder`, so a sweep over many of them costs one listing each and
/// no look-up of their paths. The same lock as for `removeLeftOverFiles` must be held, and removing
/// only tidies: what cannot be listed or removed is passed over.
void sweepSubfolders(const std::filesystem::path& folder, const EntryNameTest& isSubfolder,
                     const LeftOverTest& classify, const std::function<void(const SweptFolder&)>& swept = {});

}  // namespace tessaryn
