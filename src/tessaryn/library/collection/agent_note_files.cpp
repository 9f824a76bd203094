#include "tessaryn/library/collection/agent_note_files.hpp"

#include <system_error>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/path_components.hpp"
#include "tessaryn/library/collection/agent_archive_metadata_updater.hpp"

namespace tessaryn::AgentNoteFiles {

std::string snapshotName(std::string_view revisionID) { return std::string(revisionID) + ".export.md.lzfse"; }

void requirePlainNames(const AgentArchiveEntry& row) {
  const bool plainRevision = isPlainFileName(row.revisionID + ".source");
  const bool plainSnapshot = !row.exportedSnapshot || isPlainFileName(*row.exportedSnapshot);
  if (plainRevision && plainSnapshot) return;
  throw TessarynError::configuration(
      "The archive manifest names a revision or snapshot outside the chat's folder. The chat was kept.");
}

std::filesystem::path revisionSource(const AgentArchiveEntry& row, const std::filesystem::path& chatFolder) {
  requirePlainNames(row);
  return chatFolder / (row.revisionID + ".source");
}

bool isNotePresent(const AgentArchiveEntry& row, const std::filesystem::path& destination) {
  if (!row.exportedLocation || row.exportedLocation->empty()) return false;
  const std::filesystem::path note(*row.exportedLocation);
  // A note that cannot be looked at is no missing note: its error is the chat's.
  if (!std::filesystem::exists(note)) return false;
  // The destination is resolved already, and resolving it again gives it back: only a note whose
  // folder is written otherwise needs the folder resolved.
  if (note.parent_path() == destination) return true;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::weakly_canonical(note.parent_path(), error);
  return !error && folder == destination;
}

std::string readSnapshot(const std::filesystem::path& snapshot) {
  std::string stored = readRegularFile(snapshot, maximumNoteBytes, LinkPolicy::refuse);
  if (!snapshot.string().ends_with(".lzfse")) return stored;
  return lzfseDecode(stored, maximumNoteBytes);
}

std::optional<std::string> noteReference(const AgentArchiveEntry& row, const std::filesystem::path& chatFolder) {
  requirePlainNames(row);
  if (row.exportedSnapshot) return readSnapshot(chatFolder / *row.exportedSnapshot);
  return row.exportedText;
}

std::string readNote(const std::filesystem::path& note) {
  return readRegularFile(note, maximumNoteBytes, LinkPolicy::refuse);
}

// The metadata block is the refresh's own, and a run stopped between the refresh's writes of a note
// and of its snapshot leaves them differing in the block alone.
bool isSameNote(std::string_view note, std::string_view reference) {
  if (note == reference) return true;
  const auto ownNote = AgentArchiveMetadataUpdater::withoutMetadataBlock(note);
  return ownNote && ownNote == AgentArchiveMetadataUpdater::withoutMetadataBlock(reference);
}

bool equalsSomeSnapshot(const std::filesystem::path& chatFolder, std::string_view note) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(chatFolder, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.ends_with(".export.md.lzfse") || !entry.is_regular_file(error)) continue;
    if (isSameNote(note, readSnapshot(entry.path()))) return true;
  }
  return false;
}

}  // namespace tessaryn::AgentNoteFiles
