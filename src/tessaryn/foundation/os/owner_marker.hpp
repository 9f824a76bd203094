#pragma once

#include <filesystem>

namespace tessaryn {

/// A small file {"pid":N} that names the process owning some work which must outlive a lock: a live
/// recording, a collection run, a search reader. Readers tolerate any state of the file, and a marker
/// whose process is gone is stale and blocks nothing.
namespace OwnerMarker {

/// Writes a marker naming this process at `path`; fails with the file system's error when anything
/// already exists there, so at most one marker exists per path.
void write(const std::filesystem::path& path);

/// Whether the marker at `path` may belong to a live process. Only a marker that is certainly stale
/// answers false: none at the path, or a well-formed one whose process no longer exists. Anything
/// that cannot be read or understood (not a regular file, over 4096 bytes, not an object with a
/// positive 32-bit "pid") counts as live, as does a process of another user. Never throws.
bool isLive(const std::filesystem::path& path);

/// Removes the marker when it still names this process; leaves another process's marker alone.
/// Never throws; every failure is ignored.
void release(const std::filesystem::path& path);

/// Removes the marker when `isLive` answers false. Never throws.
void removeStale(const std::filesystem::path& path);

}  // namespace OwnerMarker
}  // namespace tessaryn
