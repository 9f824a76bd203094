#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_apply.hpp"

#include <sys/stat.h>

#include <map>
#include <optional>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"
#include "tessaryn/foundation/os/path_components.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"
#include "tessaryn/library/collection/agent_collection_lease.hpp"
#include "tessaryn/library/maintenance/cleanup/cleanup_digests.hpp"
#include "tessaryn/library/maintenance/cleanup/export_snapshot_retirement.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_review.hpp"
#include "tessaryn/library/maintenance/cleanup_journal.hpp"
#include "tessaryn/library/maintenance/maintenance_claim.hpp"
#include "tessaryn/library/maintenance/search_readers_guard.hpp"
#include "tessaryn/library/maintenance/staged_items.hpp"

namespace tessaryn {

namespace fs = std::filesystem;

namespace {

using Kind = TranscriptCleanupKind;

constexpr std::size_t maximumManifestBytes = 67'108'864;
constexpr std::string_view changedFile = "A reviewed file changed. Review cleanup again.";

[[noreturn]] void refuse(std::string_view message) { throw TessarynError::configuration(std::string(message)); }

// A manifest that cannot be read is no longer the reviewed one, so the apply refuses.
std::optional<std::string> manifestBytes(const fs::path& root) {
  try {
    return readRegularFile(root / "agent-imports/manifest.json", maximumManifestBytes + 1, LinkPolicy::refuse);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void requireSameFile(const CleanupStamp& recorded, const fs::path& root) {
  const auto fresh = CleanupStamp::take(recorded.path, root,
                                        recorded.directory ? CleanupItemType::directory : CleanupItemType::regularFile);
  if (!fresh.isSameFile(recorded)) refuse(changedFile);
}

// An exported note lies outside the library; its stamp was taken inside the note's own folder, and
// is proved again there.
fs::path guardRootOf(const CleanupStamp& dependency, const fs::path& root) {
  const fs::path path(dependency.path);
  return isInside(path, root) ? root : path.parent_path();
}

bool hasReReview(Kind kind) { return kind != Kind::searchCache && kind != Kind::retireExportSnapshots; }

void verifyByReview(const TranscriptCleanupPlan& plan, const AppConfig& config, const CleanupContext& context) {
  const auto fresh = reviewCleanup(config, plan.kind, plan.olderRevisionLimit, context);
  if (fresh.manifest != plan.manifest || fresh.selections != plan.selections ||
      fresh.dependencies != plan.dependencies || fresh.files != plan.files)
    refuse("Files changed since review. No cleanup was applied. Review again.");
}

void verifyByStamps(const TranscriptCleanupPlan& plan) {
  if (manifestBytes(plan.root) != plan.manifest) refuse("Collection changed since review. Review cleanup again.");
  for (const auto& selection : plan.selections) requireSameFile(selection.file, plan.root);
  for (const auto& dependency : plan.dependencies) requireSameFile(dependency, guardRootOf(dependency, plan.root));
}

bool isCurrentSourceName(const std::string& name) { return RawSourceArchive::revisionID(name).has_value(); }

// The apply's working state once the library is proved.
class CleanupRun {
 public:
  CleanupRun(const TranscriptCleanupPlan& plan, const AppConfig& config, const MoveToTrash& moveToTrash,
             const CleanupContext& context, CleanupJournal& journal)
      : plan_(plan), config_(config), moveToTrash_(moveToTrash), context_(context), journal_(journal) {
    for (const auto& dependency : plan.dependencies) {
      dependencies_.emplace(dependency.path, dependency);
      const fs::path path(dependency.path);
      if (isCurrentSourceName(path.filename().string()))
        currentSources_.emplace(path.parent_path().string(), dependency);
    }
  }

  void retireReferences() {
    throwIfCancelled(context_.stop);
    std::vector<fs::path> snapshots;
    for (const auto& selection : plan_.selections) {
      if (!selection.hash || cleanupContentHash(selection.file, plan_.root, context_.stop) != *selection.hash)
        refuse("A snapshot changed. Review again.");
      snapshots.emplace_back(selection.file.path);
    }
    journal_.append({{"event", "retire-references-started"}, {"files", plan_.files}});
    retireSnapshotReferences(snapshots, plan_.root, config_);
    journal_.append({{"event", "retire-references-complete"}, {"files", plan_.files}});
  }

  TranscriptCleanupResult applyItems() {
    const std::size_t count = plan_.selections.size();
    for (std::size_t index = 0; index < count; ++index) {
      try {
        applyItem(plan_.selections[index], index, count);
      } catch (const Cancelled&) {
        result_.errors.push_back("Cleanup stopped after " + std::to_string(index) +
                                 " item(s). Remaining files were kept.");
        return result_;
      } catch (const std::exception& error) {
        result_.errors.push_back("Cleanup stopped after " + std::to_string(index) + " item(s): " + error.what());
        return result_;
      }
      ++result_.completed;
    }
    return result_;
  }

 private:
  void applyItem(const CleanupSelection& selection, std::size_t index, std::size_t count) {
    throwIfCancelled(context_.stop);
    if (context_.progress)
      context_.progress("Applying reviewed cleanup " + std::to_string(index + 1) + " of " + std::to_string(count));
    requireSameFile(selection.file, plan_.root);
    if (selection.hash && digestOf(selection.file) != *selection.hash)
      refuse("A reviewed file changed. Review the remaining files again.");

    const std::string path = rootRelativePath(selection.file, plan_.root);
    const bool toTrash = plan_.kind != Kind::compressSources && !selection.primary;
    // Held before its last proof, so that what the Trash takes can be told from a swapped-in entry.
    std::optional<TrashHandOver> handOver;
    if (toTrash) handOver.emplace(selection.file.path);
    journal_.append({{"path", path}, {"state", "started"}});
    CleanupJournal::Record complete{{"path", path}, {"state", "complete"}};
    if (plan_.kind == Kind::compressSources) {
      complete["compressed"] = RawSourceArchive::compress(selection.file.path, context_.stop);
    } else if (selection.primary) {
      shareDuplicate(selection.file, *selection.primary, plan_.root, context_.stop);
      complete["sharedWith"] = rootRelativePath(*selection.primary, plan_.root);
    } else {
      requireCurrentStateIntact(selection.file);
      requireSameFile(selection.file, plan_.root);
      if (!handOver->isStillAtItsPlace(selection.file.device, selection.file.inode)) refuse(changedFile);
      const fs::path location = handOver->moveToTrash(moveToTrash_);
      complete["trashLocation"] = location.string();
      result_.trashLocations.push_back(location.string());
    }
    journal_.append(complete);
  }

  std::uint64_t digestOf(const CleanupStamp& file) const {
    if (file.directory) return cleanupFramesHash(file, plan_.root, context_.stop).hash;
    return cleanupContentHash(file, plan_.root, context_.stop);
  }

  // Nothing of a chat goes unless its transcript, and for older originals its current original,
  // are still what the review proved.
  void requireCurrentStateIntact(const CleanupStamp& file) const {
    if (plan_.kind != Kind::olderSourceRevisions && plan_.kind != Kind::retireExportSnapshots) return;
    const fs::path folder = fs::path(file.path).parent_path();
    const fs::path canonical = plan_.root / "transcripts" / (folder.filename().string() + ".json");
    const auto transcript = dependencies_.find(canonical.string());
    if (transcript == dependencies_.end()) refuse("Canonical verification is unavailable.");
    requireSameFile(transcript->second, plan_.root);
    if (plan_.kind != Kind::olderSourceRevisions) return;
    const auto source = currentSources_.find(folder.string());
    if (source == currentSources_.end()) refuse("Current original verification is unavailable.");
    requireSameFile(source->second, plan_.root);
  }

  const TranscriptCleanupPlan& plan_;
  const AppConfig& config_;
  const MoveToTrash& moveToTrash_;
  const CleanupContext& context_;
  CleanupJournal& journal_;
  std::map<std::string, CleanupStamp> dependencies_;    ///< The first stamp of each path.
  std::map<std::string, CleanupStamp> currentSources_;  ///< By chat folder, the first of each.
  TranscriptCleanupResult result_;
};

CleanupJournal openJournal(const TranscriptCleanupPlan& plan, const CleanupContext& context) {
  const fs::path folder = plan.root / cleanupHistoryFolderName;
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_all);
  return CleanupJournal(folder / (plan.id.text() + ".jsonl"), rawValue(plan.kind), *context.clock);
}

}  // namespace

TranscriptCleanupResult applyCleanup(const TranscriptCleanupPlan& plan, const AppConfig& config,
                                     const MoveToTrash& moveToTrash, const CleanupContext& context) {
  if (canonicalCleanupRoot(config.storePath) != plan.root)
    refuse("The configured store changed. Review cleanup again.");
  const auto claim = claimStorageMaintenance(plan.root, rawValue(plan.kind));
  if (!claim) refuse("Storage maintenance is already running. Wait, then review again.");
  const auto lease = AgentCollectionLease::acquire(plan.root / "agent-imports");
  std::vector<std::string> keptStaged =
      putBackStagedItems(plan.root / maintenanceClaimName, libraryStagingFolders(plan.root));
  // A lock that could not be looked for may well be held: its lookup error stops the run.
  if (entryIsPresent(plan.root / "search/index.lock")) refuse("Wait for the search index update to finish.");
  checkNoActiveReaders(plan.root);
  if (hasReReview(plan.kind))
    verifyByReview(plan, config, context);
  else
    verifyByStamps(plan);
  TranscriptCleanupResult result;
  if (!plan.selections.empty()) {
    CleanupJournal journal = openJournal(plan, context);
    CleanupRun run(plan, config, moveToTrash, context, journal);
    if (plan.kind == Kind::retireExportSnapshots) run.retireReferences();
    result = run.applyItems();
  }
  result.errors.insert(result.errors.begin(), keptStaged.begin(), keptStaged.end());
  return result;
}

TranscriptCleanupResult removeOlderOriginalsAutomatically(const AppConfig& config, const MoveToTrash& moveToTrash,
                                                          const CleanupContext& context) {
  if (config.automaticOlderOriginalCleanup == false) return {};
  const fs::path root = canonicalCleanupRoot(config.storePath);
  if (!entryIsPresent(root / "agent-imports/manifest.json")) return {};
  const auto plan = reviewCleanup(config, Kind::olderSourceRevisions, automaticOlderRevisionLimit, context);
  if (plan.files < 1) return {};
  return applyCleanup(plan, config, moveToTrash, context);
}

}  // namespace tessaryn
