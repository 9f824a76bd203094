#include "tessaryn/library/maintenance/backup/original_source_cleanup.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/merge_sort.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"
#include "tessaryn/library/collection/agent_collection_lease.hpp"
#include "tessaryn/library/maintenance/cleanup_journal.hpp"
#include "tessaryn/library/maintenance/maintenance_claim.hpp"
#include "tessaryn/library/maintenance/staged_items.hpp"
#include "tessaryn/library/maintenance/trash_hand_over.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t maximumManifestBytes = std::size_t{256} * 1024 * 1024;
constexpr std::string_view backupJournalKind = "archivedOriginals";
constexpr std::size_t progressInterval = 25;
constexpr std::array<std::string_view, 3> storedSuffixes{".source.tparts", ".source.traw", ".source"};

[[noreturn]] void refuse(std::string_view message) { throw TessarynError::configuration(std::string(message)); }

void guardFolder(const fs::path& path) {
  RawSourceArchive::requireUnredirectedItem(path, RawSourceArchive::ItemType::directory);
}
void guardFile(const fs::path& path) {
  RawSourceArchive::requireUnredirectedItem(path, RawSourceArchive::ItemType::regularFile);
}

std::optional<Uuid> revisionOfName(std::string_view name) {
  for (const auto suffix : storedSuffixes) {
    if (name.ends_with(suffix)) return Uuid::parse(name.substr(0, name.size() - suffix.size()));
  }
  return std::nullopt;
}

std::string manifestBytes(const fs::path& imports) {
  const fs::path manifest = imports / "manifest.json";
  guardFile(manifest);
  return readRegularFile(manifest, maximumManifestBytes, LinkPolicy::refuse);
}

std::vector<AgentArchiveEntry> rowsOf(const std::string& manifest) {
  auto rows = TessarynJSON::decode<std::vector<AgentArchiveEntry>>(manifest);
  std::set<Uuid> transcripts;
  for (const auto& row : rows) {
    if (!transcripts.insert(row.transcriptID).second) refuse("Archive identities are ambiguous.");
  }
  return rows;
}

struct Allocation {
  std::int64_t bytes = 0;
  std::int64_t links = 1;
  std::int64_t selected = 0;
};

struct MeasuredMember {
  std::pair<std::uint64_t, std::uint64_t> identity;
  Allocation allocation;
};

MeasuredMember measureMember(const fs::path& file) {
  guardFile(file);
  struct stat status{};
  if (::lstat(file.c_str(), &status) != 0) throwFileError("lstat", file);
  return {{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)},
          {static_cast<std::int64_t>(status.st_blocks) * 512, static_cast<std::int64_t>(status.st_nlink), 0}};
}

std::string frameFileName(std::uint32_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "%04u.frame", index);
  return name;
}

fs::path packageOf(const fs::path& destination, const OriginalSourceRecord& record) {
  return destination / record.transcriptID.text() / record.revisionID.text();
}

class BackupReview {
 public:
  BackupReview(const fs::path& root, const fs::path& destination, const CleanupContext& context)
      : root_(root), destination_(destination), context_(context) {}

  void reviewRow(const AgentArchiveEntry& row) {
    const fs::path sources = root_ / "agent-imports" / row.transcriptID.text();
    try {
      guardFolder(sources);
    } catch (const std::exception&) {
      return;
    }
    std::map<Uuid, std::vector<std::string>> groups;
    for (const auto& entry : fs::directory_iterator(sources)) {
      const std::string name = entry.path().filename().string();
      if (const auto revision = revisionOfName(name)) groups[*revision].push_back(name);
    }
    if (groups.empty()) return;
    try {
      requireLocalChatMatches(row, root_);
    } catch (const std::exception&) {
      skipped_ += static_cast<std::int64_t>(groups.size());
      return;
    }
    const auto current = Uuid::parse(row.revisionID);
    for (const auto& [revision, names] : groups) {
      throwIfCancelled(context_.stop);
      const bool isCurrent = current && *current == revision;
      if (names.size() > 1 || (isCurrent && (row.metadataVersion != 1 || !row.hierarchy))) {
        ++skipped_;
        continue;
      }
      offer(sources, names.front(), {1, row.provider, row.externalID, row.transcriptID, revision}, isCurrent);
    }
  }

  OriginalSourceCleanupPlan plan(const fs::path& root, std::string manifest) {
    OriginalSourceCleanupPlan plan;
    plan.id = Uuid::random();
    plan.destination = destination_;
    for (const auto& [identity, allocation] : allocations_) {
      if (allocation.selected == allocation.links) plan.potentialAllocatedBytes += allocation.bytes;
    }
    plan.skipped = skipped_;
    mergeSort(items_, [](const BackedUpOriginal& left, const BackedUpOriginal& right) {
      return left.original.string() < right.original.string();
    });
    plan.items = std::move(items_);
    plan.root = root;
    plan.manifest = std::move(manifest);
    return plan;
  }

 private:
  void offer(const fs::path& sources, const std::string& name, const OriginalSourceRecord& record, bool isCurrent) {
    const fs::path original = sources / name;
    std::vector<MeasuredMember> measured;
    try {
      checkOriginalPackage(packageOf(destination_, record), record, original, context_.stop);
      for (const auto& member : originalMembers(original)) measured.push_back(measureMember(member));
    } catch (const Cancelled&) {
      throw;
    } catch (const std::exception&) {
      ++skipped_;
      return;
    }
    for (const auto& member : measured) {
      auto [entry, added] = allocations_.try_emplace(member.identity, member.allocation);
      ++entry->second.selected;
    }
    items_.push_back({original, sources / (name.substr(0, 36) + ".source"), record, isCurrent});
  }

  const fs::path& root_;
  const fs::path& destination_;
  const CleanupContext& context_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, Allocation> allocations_;
  std::vector<BackedUpOriginal> items_;
  std::int64_t skipped_ = 0;
};

std::string digestBytes(const Sha256Digest& digest) { return {digest.begin(), digest.end()}; }

}  // namespace

void requireLocalChatMatches(const AgentArchiveEntry& row, const fs::path& root) {
  guardFile(root / "transcripts" / (row.transcriptID.text() + ".json"));
  const Transcript transcript = JSONFileStore(root).load(row.transcriptID);
  const auto& provenance = transcript.agentProvenance;
  if (transcript.id != row.transcriptID || transcript.segments.empty() || !provenance ||
      provenance->provider != row.provider || provenance->conversationID != row.externalID ||
      provenance->revisionID != row.revisionID)
    refuse("A local chat no longer matches its import record.");
}

std::vector<fs::path> originalMembers(const fs::path& original) {
  if (original.extension() != ".tparts") {
    guardFile(original);
    return {original};
  }
  const std::uint32_t count = RawSourceArchive::frameCount(original);
  std::vector<fs::path> members{original / "frame-count"};
  std::set<std::string> expected{"frame-count"};
  for (std::uint32_t index = 0; index < count; ++index) {
    members.push_back(original / frameFileName(index));
    expected.insert(frameFileName(index));
  }
  std::set<std::string> listed;
  for (const auto& entry : fs::directory_iterator(original)) listed.insert(entry.path().filename().string());
  if (listed != expected) refuse("A shared original contains unexpected files.");
  return members;
}

OriginalSourceCleanupPlan reviewBackedUpOriginals(const fs::path& store, const fs::path& chosen,
                                                  const CleanupContext& context) {
  const fs::path root = fs::weakly_canonical(fs::absolute(store));
  const fs::path destination = originalImportsFolder(chosen, root, context.environment);
  guardFolder(destination);
  const fs::path imports = root / "agent-imports";
  const auto lease = AgentCollectionLease::acquire(imports);
  std::string manifest = manifestBytes(imports);
  const auto rows = rowsOf(manifest);

  BackupReview review(root, destination, context);
  for (std::size_t index = 0; index < rows.size(); ++index) {
    throwIfCancelled(context.stop);
    if (index % progressInterval == 0 && context.progress)
      context.progress("Checking archived originals for chat " + std::to_string(index + 1) + " of " +
                       std::to_string(rows.size()) + "\u2026");
    review.reviewRow(rows[index]);
  }
  return review.plan(root, std::move(manifest));
}

TranscriptCleanupResult applyBackedUpOriginals(const OriginalSourceCleanupPlan& plan, const fs::path& store,
                                               const MoveToTrash& moveToTrash, const CleanupContext& context) {
  const fs::path root = fs::weakly_canonical(fs::absolute(store));
  if (root != plan.root) refuse("The storage location changed. Review the archive again.");
  if (plan.items.empty()) return {};
  const auto claim = claimStorageMaintenance(root, backupJournalKind);
  if (!claim) refuse("Storage maintenance is already running. Wait, then review again.");
  const fs::path imports = root / "agent-imports";
  const auto lease = AgentCollectionLease::acquire(imports);
  std::vector<std::string> keptStaged = putBackStagedItems(root / maintenanceClaimName, libraryStagingFolders(root));
  if (manifestBytes(imports) != plan.manifest) refuse("Chat imports changed. Review the archive again.");
  std::map<Uuid, AgentArchiveEntry> rows;
  for (auto& row : rowsOf(plan.manifest)) rows.emplace(row.transcriptID, std::move(row));

  const fs::path history = root / cleanupHistoryFolderName;
  if (!fs::exists(history) && ::mkdir(history.c_str(), 0700) != 0) throwFileError("mkdir", history);
  guardFolder(history);
  CleanupJournal journal(history / (plan.id.text() + ".jsonl"), backupJournalKind, *context.clock);

  TranscriptCleanupResult result;
  result.errors = std::move(keptStaged);
  for (std::size_t index = 0; index < plan.items.size(); ++index) {
    const BackedUpOriginal& item = plan.items[index];
    try {
      throwIfCancelled(context.stop);
      if (index % progressInterval == 0 && context.progress)
        context.progress("Moving verified original " + std::to_string(index + 1) + " of " +
                         std::to_string(plan.items.size()) + " to Trash\u2026");
      // Held from before its checks, so that an original swapped for a link or a copy after them
      // is never counted as moved.
      const TrashHandOver handOver(item.original);
      const struct stat& held = handOver.heldStatus();
      const auto row = rows.find(item.record.transcriptID);
      if (row == rows.end()) refuse("A chat import changed. Review the archive again.");
      requireLocalChatMatches(row->second, root);
      originalMembers(item.original);
      std::optional<Sha256Digest> digest;
      if (item.isCurrent) digest = RawSourceArchive::contentDigest(item.original, context.stop);
      checkOriginalPackage(packageOf(plan.destination, item.record), item.record, item.original, context.stop);
      throwIfCancelled(context.stop);

      const std::string path = item.original.lexically_relative(root).generic_string();
      journal.append({{"path", path}, {"state", "started"}});
      if (!handOver.isStillAtItsPlace(held.st_dev, held.st_ino))
        refuse("A chat import changed. Review the archive again.");
      if (digest) writeFileAtomically(RawSourceArchive::retiredDigestLocation(item.plain), digestBytes(*digest));
      const fs::path location = handOver.moveToTrash(moveToTrash);
      result.trashLocations.push_back(location.string());
      result.completed = static_cast<std::int64_t>(index) + 1;
      journal.append({{"path", path}, {"state", "complete"}, {"trashLocation", location.string()}});
    } catch (const Cancelled&) {
      result.errors.emplace_back("Stopped moving originals to Trash.");
      return result;
    } catch (const std::exception& error) {
      result.errors.emplace_back(error.what());
      return result;
    }
  }
  return result;
}

ArchiveAndTrashResult archiveAndTrashOriginals(const fs::path& store, const fs::path& chosen,
                                               const MoveToTrash& moveToTrash, const CleanupContext& context) {
  ArchiveAndTrashResult result;
  result.backup = archiveOriginalSources(store, chosen, context);
  if (result.backup.copied + result.backup.alreadyArchived < 1) return result;
  throwIfCancelled(context.stop);
  const auto plan = reviewBackedUpOriginals(store, chosen, context);
  result.cleanup = applyBackedUpOriginals(plan, store, moveToTrash, context);
  result.skipped = plan.skipped;
  return result;
}

}  // namespace tessaryn
