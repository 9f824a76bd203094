#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/library/collection/agent_archive_entry.hpp"

/// The files of a chat that a manifest row names: its revision, its note and the note's snapshot.
/// Every name a row holds is checked to be a plain file name before it is joined to a folder.
namespace tessaryn::AgentNoteFiles {

/// The largest note, and snapshot content, that is read.
inline constexpr std::size_t maximumNoteBytes = std::size_t{1} << 30;

/// revisionID + ".export.md.lzfse".
std::string snapshotName(std::string_view revisionID);

/// Throws `TessarynError` (configuration) when the row's `revisionID` or `exportedSnapshot` is not a
/// plain file name.
void requirePlainNames(const AgentArchiveEntry& row);

/// The row's revision: revisionID + ".source" in `chatFolder`.
std::filesystem::path revisionSource(const AgentArchiveEntry& row, const std::filesystem::path& chatFolder);

/// Whether the row's note is in place: `exportedLocation` is set and not empty, a file exists there,
/// and the folder that holds it, resolved, is `destination`, which the caller has resolved.
bool isNotePresent(const AgentArchiveEntry& row, const std::filesystem::path& destination);

/// The note as the row says it was exported: its snapshot decompressed, else `exportedText`; nothing
/// when the row has neither. Throws a read or decompression failure.
std::optional<std::string> noteReference(const AgentArchiveEntry& row, const std::filesystem::path& chatFolder);

/// A snapshot file's note: decompressed when its name ends with ".lzfse".
std::string readSnapshot(const std::filesystem::path& snapshot);

/// A note file's bytes, refusing a link at its path.
std::string readNote(const std::filesystem::path& note);

/// Whether a note's bytes are the collector's `reference` note: equal, or equal but for the metadata
/// block, which the metadata refresh rewrites in the note and its snapshot one after the other.
bool isSameNote(std::string_view note, std::string_view reference);

/// Whether a note's bytes are one the collector wrote for the chat in `chatFolder`: the same note
/// (`isSameNote`) as one of the snapshots kept there. Throws a failure to read a snapshot.
bool equalsSomeSnapshot(const std::filesystem::path& chatFolder, std::string_view note);

}  // namespace tessaryn::AgentNoteFiles
