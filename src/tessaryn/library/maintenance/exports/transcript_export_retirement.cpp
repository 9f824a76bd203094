#include "tessaryn/library/maintenance/exports/transcript_export_retirement.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/merge_sort.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/path_components.hpp"
#include "tessaryn/foundation/os/tilde_expansion.hpp"
#include "tessaryn/library/collection/agent_collection_lease.hpp"
#include "tessaryn/library/maintenance/cleanup_journal.hpp"
#include "tessaryn/library/maintenance/cleanup_stamp.hpp"
#include "tessaryn/library/maintenance/exports/retired_export_proof.hpp"
#include "tessaryn/library/maintenance/maintenance_claim.hpp"
#include "tessaryn/library/maintenance/staged_items.hpp"
#include "tessaryn/library/maintenance/trash_hand_over.hpp"

namespace tessaryn {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t progressInterval = 100;
constexpr std::string_view retirementJournalKind = "retiredMarkdownExports";

[[noreturn]] void refuse(std::string_view message) { throw TessarynError::configuration(std::string(message)); }

bool exportsAreOff(const AppConfig& config) {
  if (config.meetingStorage != TranscriptStorageMode::tessarynOnly) return false;
  if (!config.agentTranscripts) return true;
  return std::ranges::all_of(config.agentTranscripts->sources, [](const AgentTranscriptSource& source) {
    return source.storage == TranscriptStorageMode::tessarynOnly;
  });
}

fs::path libraryRoot(const AppConfig& config) { return canonicalCleanupRoot(config.storePath); }

fs::path standardised(const std::string& text, const Environment& environment) {
  fs::path path = fs::absolute(fs::path(expandingTilde(text, environment))).lexically_normal();
  if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
  return path;
}

std::int64_t allocatedBytesOf(const std::string& path) {
  struct stat status{};
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return static_cast<std::int64_t>(status.st_blocks) * 512;
}

bool isMarkdownNote(const fs::path& path) {
  std::string extension = path.extension().string();
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".md";
}

std::vector<fs::path> notesIn(const fs::path& folder) {
  std::vector<fs::path> notes;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (isMarkdownNote(entry.path())) notes.push_back(entry.path());
  }
  std::ranges::sort(notes);
  return notes;
}

}  // namespace

std::vector<std::string> TranscriptExportRetirementPlan::notePaths() const {
  std::vector<std::string> paths;
  paths.reserve(selections.size());
  for (const auto& selection : selections) paths.push_back(selection.note.path);
  return paths;
}

std::vector<std::string> retirementFolders(const AppConfig& config, const Environment& environment) {
  if (!exportsAreOff(config)) refuse("Turn off meeting and chat Markdown exports before removing exported copies.");
  std::vector<std::string> candidates;
  candidates.reserve(config.destinations.size() +
                     (config.agentTranscripts ? config.agentTranscripts->sources.size() : 0));
  for (const auto& destination : config.destinations) candidates.push_back(destination.path);
  if (config.agentTranscripts) {
    for (const auto& source : config.agentTranscripts->sources) candidates.push_back(source.destinationPath);
  }
  const fs::path root = libraryRoot(config);
  std::set<std::string> folders;
  for (const auto& candidate : candidates) {
    if (candidate.empty()) continue;
    const fs::path folder = standardised(candidate, environment);
    if (isInside(folder, root) || isInside(root, folder)) refuse("An export folder overlaps the canonical library.");
    refuseSymlinkedAncestor(folder);
    folders.insert(folder.string());
  }
  return {folders.begin(), folders.end()};
}

TranscriptExportRetirementPlan reviewExportRetirement(const AppConfig& config, const CleanupContext& context) {
  TranscriptExportRetirementPlan plan;
  plan.folders = retirementFolders(config, context.environment);
  plan.root = libraryRoot(config);
  recoverAbandonedClaim(plan.root);
  const MeetingNoteRendering rendering{config.destinations, context.timeZone, config.userName, context.environment};
  std::set<fs::path> examined;
  for (const auto& folder : plan.folders) {
    struct stat status{};
    if (::lstat(folder.c_str(), &status) != 0) continue;
    for (const auto& note : notesIn(folder)) {
      throwIfCancelled(context.stop);
      if (!examined.insert(note).second) continue;
      try {
        plan.selections.push_back(proveRetiredExport(note, plan.root, rendering));
        plan.allocatedBytes += allocatedBytesOf(note.string());
      } catch (const Cancelled&) {
        throw;
      } catch (const std::exception& error) {
        ++plan.excluded;
        plan.exclusions[note.string()] = error.what();
      }
      const auto examinedCount = plan.selections.size() + static_cast<std::size_t>(plan.excluded);
      if (examinedCount % progressInterval == 0 && context.progress)
        context.progress("Verified " + std::to_string(plan.selections.size()) + " exported copies; " +
                         std::to_string(plan.excluded) + " excluded");
    }
  }
  mergeSort(plan.selections, [](const auto& left, const auto& right) { return left.note.path < right.note.path; });
  plan.id = Uuid::random();
  plan.files = static_cast<std::int64_t>(plan.selections.size());
  return plan;
}

TranscriptCleanupResult applyExportRetirement(const TranscriptExportRetirementPlan& plan, const AppConfig& config,
                                              const MoveToTrash& moveToTrash, const CleanupContext& context) {
  if (retirementFolders(config, context.environment) != plan.folders || libraryRoot(config) != plan.root)
    refuse("Storage configuration changed. Review exported copies again.");
  const auto claim = claimStorageMaintenance(plan.root, retirementJournalKind);
  // Export retirement reports a claim in use as the folder's own error.
  if (!claim)
    throw fs::filesystem_error("mkdir", plan.root / maintenanceClaimName, std::make_error_code(std::errc::file_exists));
  const auto lease = AgentCollectionLease::acquire(plan.root / "agent-imports");
  const std::vector<fs::path> noteFolders(plan.folders.begin(), plan.folders.end());
  std::vector<std::string> keptStaged = putBackStagedItems(plan.root / maintenanceClaimName, noteFolders);
  for (const auto& selection : plan.selections) reproveRetiredExport(selection);

  const fs::path history = plan.root / cleanupHistoryFolderName;
  fs::create_directories(history);
  fs::permissions(history, fs::perms::owner_all);
  CleanupJournal journal(history / (plan.id.text() + ".jsonl"), retirementJournalKind, *context.clock);

  TranscriptCleanupResult result;
  result.errors = std::move(keptStaged);
  for (const auto& selection : plan.selections) {
    try {
      throwIfCancelled(context.stop);
      reproveRetiredExport(selection);
      // Held from its proof, so that a note swapped for a link or a copy after the proof is never
      // counted as moved.
      const TrashHandOver handOver(selection.note.path);
      journal.append({{"path", selection.note.path}, {"state", "started"}});
      if (!handOver.isStillAtItsPlace(selection.note.device, selection.note.inode))
        refuse("A reviewed export or canonical transcript changed. Review again.");
      const fs::path location = handOver.moveToTrash(moveToTrash);
      journal.append({{"path", selection.note.path}, {"state", "complete"}, {"trashLocation", location.string()}});
      result.trashLocations.push_back(location.string());
    } catch (const std::exception& error) {
      result.errors.push_back("Stopped after " + std::to_string(result.completed) + " exports: " + error.what());
      return result;
    }
    ++result.completed;
    if (result.completed % static_cast<std::int64_t>(progressInterval) == 0 && context.progress)
      context.progress("Moved " + std::to_string(result.completed) + " of " + std::to_string(plan.files) +
                       " exports to Trash");
  }
  return result;
}

}  // namespace tessaryn
