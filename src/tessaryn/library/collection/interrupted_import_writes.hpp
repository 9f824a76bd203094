#pragma once

#include <filesystem>

namespace tessaryn {

/// Takes up what killed runs and writers left in the imports folder: removes the temporaries of
/// "manifest.json" and "collection-status.json" in the folder itself, removes every item that a
/// killed writer left under one of the library's hidden names in a chat's folder (a folder named by
/// its transcript's UUID, where every entry is the library's own: ChatFolderBuilds), and completes
/// the compressions of originals that such a writer cut short there (ChatOriginals). Only the holder
/// of the collection lease, which every writer there holds, may call it. It only tidies: nothing
/// fails it, and what does not verify is left as it is.
void takeUpInterruptedImportWrites(const std::filesystem::path& importsFolder);

}  // namespace tessaryn
