#pragma once

#include <filesystem>

namespace tessaryn {

/// Removes the temporary files that atomic writes killed before their rename left in the imports
/// folder: those of "manifest.json" and "collection-status.json" in the folder itself, and every
/// one in a chat's folder (named by its transcript's UUID), where each file is the library's own
/// (revisions, snapshots of notes, backups, retired digests). Only the holder of the collection
/// lease, which every writer there holds, may call it. Removing them only tidies: nothing fails it.
void removeStaleImportTemporaries(const std::filesystem::path& importsFolder);

}  // namespace tessaryn
