#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace tessaryn {

struct AtomicWriteOptions {
  /// The mode the file is created with, exactly (the umask does not narrow it). Nothing gives the
  /// system default: 0666 less the umask.
  std::optional<mode_t> mode = 0600;
  /// Whether the file and then its folder are synced. Caches and checkpoints, which can be rebuilt,
  /// skip it.
  bool sync = true;
};

/// Replaces the file at `path` with `bytes` so that a reader, or a crash, sees either the old file
/// whole or the new one whole.
///
/// The bytes go to a new file under a dot-prefixed temporary name in the same folder (ending in
/// ".tmp", so folder scans for "*.json" never pick it up), created exclusively with its final mode;
/// the file is synced, renamed over `path` and the folder synced. When anything fails the temporary
/// file is removed, the old file is left as it was, and the file system's error is thrown; only a
/// failed sync of the folder, the last step, is reported with the new file already in place. A
/// symbolic link at `path` is replaced, not followed.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         const AtomicWriteOptions& options = {});

/// Writes `bytes` as a new file at `path` that appears whole or not at all: the bytes go to a
/// temporary of the shape below, which is then moved to `path` without replacing anything there
/// (`std::errc::file_exists` when the name is taken). A write killed part way leaves only the
/// temporary, never a part of the file under its final name.
void writeNewFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                            const AtomicWriteOptions& options = {});

/// Whether `fileName` is exactly the shape of the temporary names above: a dot, a name of at least
/// one byte, a dot, a UUID in lower case and ".tmp". A write killed before its rename leaves such a
/// file; only a caller that knows no write of its own is under way (it holds the folder's lock) may
/// take one for stale.
bool isAtomicWriteTemporaryName(std::string_view fileName);

/// For a name of the temporary shape above, the name of the file it was written for
/// (".manifest.json.<uuid>.tmp" gives "manifest.json"); nothing for any other name.
std::optional<std::string_view> atomicWriteTargetName(std::string_view fileName);

/// Removes from `folder` every regular file (a link is never followed or removed) whose name is of
/// the temporary shape above, written for a file whose name `isOwnTarget` accepts. Only a caller
/// that holds the lock every writer of those files holds may call it: each such temporary is then
/// what a killed write left. Removing them only tidies, so a folder that cannot be listed, or a file
/// that cannot be removed, is passed over.
void removeStaleAtomicWriteTemporaries(const std::filesystem::path& folder,
                                       const std::function<bool(std::string_view target)>& isOwnTarget);

}  // namespace tessaryn
