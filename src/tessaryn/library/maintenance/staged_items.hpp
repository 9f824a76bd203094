#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tessaryn {

/// Items that earlier builds set aside on their way to the Trash, put back.
///
/// Those builds moved an item into a new private folder ".<uuid>.staging" (lower case) beside it,
/// where it kept its name, and while it waited there the maintenance claim held "staged.json",
/// {"item":P,"stagedAs":S} with both paths absolute. A run killed at that moment, or one whose item
/// could not go back because its name was taken, left the item hidden there, where no run of this
/// build looks for it.
///
/// Called by a run that holds the maintenance claim, with the claim's folder and the folders the
/// run works in. Every item found in a staging folder directly inside one of `folders` goes back to
/// its place when that is free: it is moved through descriptors of both folders and nothing at its
/// place is ever replaced; a staging folder that is a link is never looked into. An item that
/// cannot go back stays where it is and is named in the returned sentences, one each. Nothing is
/// deleted but an emptied staging folder, and the claim's record once the staging folder it names,
/// in one of `folders`, is gone (or when it names none). A record that cannot be read stays, and is
/// named too.
std::vector<std::string> putBackStagedItems(const std::filesystem::path& claimFolder,
                                            const std::vector<std::filesystem::path>& folders);

/// The folders of the library at `root` in which earlier builds could stage an item: the root, the
/// folders directly inside it, and each chat's folder in "agent-imports".
std::vector<std::filesystem::path> libraryStagingFolders(const std::filesystem::path& root);

}  // namespace tessaryn
