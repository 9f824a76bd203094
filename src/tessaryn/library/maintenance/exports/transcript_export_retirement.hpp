#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/config/app_config.hpp"
#include "tessaryn/library/maintenance/cleanup/cleanup_context.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_apply.hpp"

namespace tessaryn {

// Once Markdown export is off for meetings and for every chat source, the notes that earlier exports
// left in the destination folders are copies of canonical transcripts. Retiring them moves to the
// Trash only notes proved to belong to a canonical transcript of this library that lists them as
// its export, and proves each again just before it moves.

/// The identity and state of one file when it was examined.
struct RetiredExportStamp {
  std::string path;
  std::int64_t size = 0;
  Date modified;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool operator==(const RetiredExportStamp&) const = default;
};

/// One proven note.
struct RetiredExportSelection {
  RetiredExportStamp note;
  RetiredExportStamp canonical;  ///< The canonical transcript that confirms it.
  std::uint64_t hash = 0;        ///< The note's whole content, keyed per process.

  bool operator==(const RetiredExportSelection&) const = default;
};

/// What a review found; held in memory until it is applied, in the same process.
struct TranscriptExportRetirementPlan {
  Uuid id;  ///< Also names the apply's journal.
  std::int64_t files = 0;
  std::int64_t allocatedBytes = 0;
  std::int64_t excluded = 0;
  std::map<std::string, std::string> exclusions;  ///< Each excluded note's path and the reason.
  std::filesystem::path root;
  std::vector<std::string> folders;                ///< The destination folders examined, sorted.
  std::vector<RetiredExportSelection> selections;  ///< Sorted by note path.

  std::vector<std::string> notePaths() const;
};

/// The destination folders of the settings, normalised, without repeats and sorted, once every
/// export is off. Throws "Turn off meeting and chat Markdown exports before removing exported
/// copies.", "An export folder overlaps the canonical library." or "Export removal does not follow
/// symlinks.".
std::vector<std::string> retirementFolders(const AppConfig& config, const Environment& environment);

/// Proves every Markdown note of the destination folders against the library, changing nothing. A
/// note that cannot be proved is left out with its reason; settings that still export, an
/// overlapping or linked folder, an unreadable folder and `Cancelled` end the review.
TranscriptExportRetirementPlan reviewExportRetirement(const AppConfig& config, const CleanupContext& context = {});

/// Moves the plan's notes to the Trash under the maintenance claim and the collection lease, after
/// proving settings, folders, notes and transcripts unchanged; each note is proved once more right
/// before it moves, and every step is journaled. A change found before the first move is thrown; a
/// failure during the moves stops the run and is reported as the result's one error.
TranscriptCleanupResult applyExportRetirement(const TranscriptExportRetirementPlan& plan, const AppConfig& config,
                                              const MoveToTrash& moveToTrash, const CleanupContext& context = {});

}  // namespace tessaryn
