#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/collection/agent_archive_entry.hpp"
#include "tessaryn/library/maintenance/backup/original_source_backup.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_apply.hpp"

namespace tessaryn {

// Once the originals of imported chats are backed up in packages, the local originals may go: the
// review offers only revisions whose package holds exactly them and whose chat still matches its
// import record; the apply proves each again, leaves the retired digest of a chat's current
// revision beside it, and moves the original to the Trash, journaling every step.

/// One local original offered for removal.
struct BackedUpOriginal {
  std::filesystem::path original;  ///< A plain file, a single-file archive or a frame folder.
  std::filesystem::path plain;     ///< The revision's plain-form location; its digest marker lies beside it.
  OriginalSourceRecord record;
  bool isCurrent = false;  ///< The revision the manifest names as current.
};

struct OriginalSourceCleanupPlan {
  Uuid id;  ///< Also names the journal.
  std::filesystem::path destination;
  std::int64_t potentialAllocatedBytes = 0;
  std::int64_t skipped = 0;
  std::vector<BackedUpOriginal> items;  ///< By the path of `original`.
  std::filesystem::path root;
  std::string manifest;  ///< The manifest's bytes that the review read.
};

struct ArchiveAndTrashResult {
  OriginalSourceBackupResult backup;
  TranscriptCleanupResult cleanup;
  std::int64_t skipped = 0;
};

/// Reviews, under the collection lease, which local originals their packages in the archive folder
/// may stand for. Revisions that fail any proof are counted in `skipped`, never offered.
OriginalSourceCleanupPlan reviewBackedUpOriginals(const std::filesystem::path& store,
                                                  const std::filesystem::path& chosen,
                                                  const CleanupContext& context = {});

/// Moves the plan's originals to the Trash under the storage maintenance claim and the collection
/// lease, each proved again first and handed to the Trash at its own place (`TrashHandOver`); a
/// failure before the first item is thrown (another maintenance run: "Storage maintenance is already
/// running. Wait, then review again."), one at an item ends the run and is the result's one error.
TranscriptCleanupResult applyBackedUpOriginals(const OriginalSourceCleanupPlan& plan,
                                               const std::filesystem::path& store, const MoveToTrash& moveToTrash,
                                               const CleanupContext& context = {});

/// The backup run, then, when any package exists, the review and the apply.
ArchiveAndTrashResult archiveAndTrashOriginals(const std::filesystem::path& store, const std::filesystem::path& chosen,
                                               const MoveToTrash& moveToTrash, const CleanupContext& context = {});

/// Throws "A local chat no longer matches its import record." unless the chat's canonical transcript
/// names this row's chat, provider, conversation and revision and has segments.
void requireLocalChatMatches(const AgentArchiveEntry& row, const std::filesystem::path& root);

/// The files an original is made of: the file itself, or a frame folder's "frame-count" and frames.
/// Throws "A shared original contains unexpected files." for a frame folder holding anything else.
std::vector<std::filesystem::path> originalMembers(const std::filesystem::path& original);

}  // namespace tessaryn
