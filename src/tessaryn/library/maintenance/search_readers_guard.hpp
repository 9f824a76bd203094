#pragma once

#include <filesystem>
#include <string_view>

namespace tessaryn {

// Local search and agent retrieval read the search cache and the archives from processes of their
// own. Each live reader keeps a marker file in "search-readers" under the library root, a JSON
// object naming its process under "pid", and removes it when it ends; the file name is free.

inline constexpr std::string_view searchReadersFolderName = "search-readers";

/// Passes when no reader of the library at `root` (a canonical cleanup root) is alive. Markers whose
/// process no longer exists are removed on the way. A live reader, or a marker that names no process
/// it can test, stops maintenance with "A local search or agent retrieval is active. Wait, then apply
/// again."; a folder or marker that fails the path guard gives the guard's message (a sub-folder or a
/// link is never read), and a marker that is not JSON the parser's error. Markers removed before the
/// failing one stay removed. Callers hold the maintenance claim, so no second run races this one.
void checkNoActiveReaders(const std::filesystem::path& root);

}  // namespace tessaryn
