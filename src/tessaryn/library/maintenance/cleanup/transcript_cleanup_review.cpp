#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_review.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/merge_sort.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"
#include "tessaryn/foundation/os/folder_walk.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"
#include "tessaryn/library/maintenance/cleanup/cleanup_digests.hpp"
#include "tessaryn/library/maintenance/cleanup/current_revision_checks.hpp"
#include "tessaryn/library/maintenance/cleanup/export_snapshot_retirement.hpp"
#include "tessaryn/library/maintenance/maintenance_claim.hpp"
#include "tessaryn/library/maintenance/report/storage_progress_text.hpp"

namespace tessaryn {

namespace fs = std::filesystem;

namespace {

using Kind = TranscriptCleanupKind;

constexpr std::size_t maximumManifestBytes = 67'108'864;
constexpr std::size_t progressInterval = 2000;
constexpr std::array<std::string_view, 2> migrationBackupNames{"before-metadata-v1.json.lzfse",
                                                               "before-metadata-v1.note.lzfse"};

[[noreturn]] void refuse(std::string_view message) { throw TessarynError::configuration(std::string(message)); }

bool byPath(const CleanupStamp& left, const CleanupStamp& right) { return left.path < right.path; }

// The manifest's bytes, or nothing when it cannot be read: a missing manifest is not an error of
// the search cache review, and a read that fails twice is no change.
std::optional<std::string> manifestBytes(const fs::path& root) {
  try {
    return readRegularFile(root / "agent-imports/manifest.json", maximumManifestBytes + 1, LinkPolicy::refuse);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<std::string> sortedNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename().string());
  std::ranges::sort(names);
  return names;
}

struct Review {
  const AppConfig& config;
  Kind kind;
  std::optional<std::int64_t> limit;
  const CleanupContext& context;
  fs::path root;

  std::vector<CleanupStamp> candidates;
  std::vector<CleanupSelection> selections;
  std::vector<CleanupStamp> dependencies;
  std::int64_t excluded = 0;
  std::int64_t files = 0;
  std::int64_t freeable = 0;

  void report(const std::string& line) const {
    if (context.progress) context.progress(line);
  }

  // ----- The archive walk.

  // Returns false once the limit is reached.
  bool reviewEntry(const AgentArchiveEntry& entry) {
    const fs::path folder = root / "agent-imports" / entry.transcriptID.text();
    if (!entryIsPresent(folder)) {
      ++excluded;
      return true;
    }
    CleanupStamp::take(folder, root, CleanupItemType::directory);
    std::vector<std::string> names = sortedNames(folder);
    std::erase_if(names, [&](const std::string& name) { return !isCleanupCandidate(name, kind, entry); });
    if (names.empty()) return true;

    std::vector<CleanupStamp> entryDependencies;
    try {
      entryDependencies = currentRevisionStamps(entry, root, config, kind == Kind::olderSourceRevisions, context);
    } catch (const Cancelled&) {
      throw;
    } catch (const std::exception&) {
      ++excluded;
      return true;
    }
    dependencies.insert(dependencies.end(), entryDependencies.begin(), entryDependencies.end());

    std::vector<CleanupStamp> stamps;
    try {
      stamps = candidateStamps(folder, names, entry, entryDependencies);
    } catch (const Cancelled&) {
      throw;
    } catch (const std::exception&) {
      ++excluded;
      return true;
    }
    return gather(stamps);
  }

  std::vector<CleanupStamp> candidateStamps(const fs::path& folder, const std::vector<std::string>& names,
                                            const AgentArchiveEntry& entry,
                                            const std::vector<CleanupStamp>& entryDependencies) const {
    std::vector<CleanupStamp> stamps;
    for (const auto& name : names) {
      const bool isFrames = RawSourceArchive::isFramesSourceName(name);
      stamps.push_back(CleanupStamp::take(folder / name, root,
                                          isFrames ? CleanupItemType::directory : CleanupItemType::regularFile));
    }
    if (kind == Kind::oldExportSnapshots && entryDependencies.size() > 2) {
      // The current snapshot, reached under another name, is never removed.
      const CleanupStamp& current = entryDependencies[2];
      std::erase_if(stamps, [&](const CleanupStamp& stamp) {
        return stamp.device == current.device && stamp.inode == current.inode;
      });
    }
    if (kind == Kind::retireExportSnapshots) {
      std::erase_if(stamps, [&](const CleanupStamp& stamp) {
        return !snapshotReproducesExport(stamp.path, entry, root, config);
      });
    }
    return stamps;
  }

  bool gather(const std::vector<CleanupStamp>& stamps) {
    for (const auto& stamp : stamps) {
      if (limit && static_cast<std::int64_t>(candidates.size()) >= *limit) break;
      candidates.push_back(stamp);
    }
    return !limit || static_cast<std::int64_t>(candidates.size()) < *limit;
  }

  void walkEntries(const std::vector<AgentArchiveEntry>& entries) {
    std::size_t index = 0;
    for (const auto& entry : entries) {
      throwIfCancelled(context.stop);
      ++index;
      report("Checking archive " + std::to_string(index) + " of " + std::to_string(entries.size()));
      if (!reviewEntry(entry)) break;
    }
  }

  // ----- Selections.

  void selectRemovals() {
    std::vector<CleanupStamp> tallied;
    for (const auto& candidate : candidates) {
      if (candidate.directory) {
        auto digest = cleanupFramesHash(candidate, root, context.stop);
        selections.push_back({candidate, digest.hash, std::nullopt});
        tallied.insert(tallied.end(), digest.stamps.begin(), digest.stamps.end());
        continue;
      }
      selections.push_back({candidate, cleanupContentHash(candidate, root, context.stop), std::nullopt});
      if (kind == Kind::olderSourceRevisions)
        tallied.push_back(candidate);
      else if (candidate.links == 1)
        freeable += candidate.allocated;
    }
    // Space comes free only where every name of a physical file goes.
    for (const auto& [key, group] : groupedByInode(tallied)) {
      if (static_cast<std::int64_t>(group.size()) == group.front().links) freeable += group.front().allocated;
    }
    files = static_cast<std::int64_t>(selections.size());
  }

  void selectSharing() {
    std::vector<CleanupStamp> distinct;
    std::set<std::string> inodes;
    for (const auto& candidate : candidates) {
      if (candidate.bytes > 0 && inodes.insert(candidate.inodeKey()).second) distinct.push_back(candidate);
    }
    for (const auto& [key, group] : groupedBySizeKey(distinct)) {
      if (group.size() >= 2) shareWithinSizeGroup(group);
    }
    files = static_cast<std::int64_t>(selections.size());
  }

  void shareWithinSizeGroup(const std::vector<CleanupStamp>& group) {
    std::map<std::uint64_t, std::vector<CleanupStamp>> byHash;
    for (const auto& item : group) {
      throwIfCancelled(context.stop);
      byHash[cleanupContentHash(item, root, context.stop)].push_back(item);
    }
    for (auto& [hash, items] : byHash) {
      if (items.size() < 2) continue;
      mergeSort(items, byPath);
      std::vector<CleanupStamp> contents;
      for (const auto& item : items) placeForSharing(item, contents);
    }
  }

  void placeForSharing(const CleanupStamp& item, std::vector<CleanupStamp>& contents) {
    for (const auto& member : contents) {
      if (!cleanupSameContent(item, member, root, context.stop)) continue;
      // A file that already shares its storage is left alone.
      if (item.links == 1) {
        selections.push_back({item, cleanupContentHash(item, root, context.stop), member});
        freeable += item.allocated;
      }
      return;
    }
    contents.push_back(item);
  }

  // ----- The search cache.

  void reviewSearchCache() {
    const fs::path cache = root / "search";
    if (!entryIsPresent(cache)) return;
    const auto folder = CleanupStamp::take(cache, root, CleanupItemType::directory);
    std::set<std::string> seen;
    bool unreadable = false;
    const FolderWalkCounts counts = walkFolderTree(
        cache,
        [&](const WalkEntry& entry) {
          if (files % progressInterval == 0) {
            throwIfCancelled(context.stop);
            report("Measuring search cache: " + groupedNumber(static_cast<std::size_t>(files)) + " files");
          }
          if (entry.type == FileType::symbolicLink) refuse("Search cache contains a symlink. Review it manually.");
          if (entry.type != FileType::regular) return WalkAction::proceed;
          const auto stamp =
              CleanupStamp::take(entry.path, root, CleanupItemType::regularFile, ComponentCheck::itemOnly);
          ++files;
          if (seen.insert(stamp.inodeKey()).second && stamp.links == 1) freeable += stamp.allocated;
          return WalkAction::proceed;
        },
        [&](const fs::path&, const std::error_code&) { unreadable = true; });
    // A folder nested past the walk's depth was not measured, as one that could not be read.
    if (unreadable || counts.foldersTooDeep > 0)
      refuse("The full search cache could not be reviewed. No cleanup was selected.");
    selections.push_back({folder, std::nullopt, std::nullopt});
    for (const char* name : {"status.json", "index.sqlite"}) {
      if (entryIsPresent(cache / name))
        dependencies.push_back(CleanupStamp::take(cache / name, root, CleanupItemType::regularFile));
    }
  }
};

std::vector<AgentArchiveEntry> verifiedEntries(const std::optional<std::string>& manifest) {
  if (!manifest || manifest->empty() || manifest->size() > maximumManifestBytes)
    refuse(
        "Tessaryn could not verify the chat import history. You can review chat files after the first import. "
        "If you already imported chats, check that your library folder is available.");
  auto entries = TessarynJSON::decode<std::vector<AgentArchiveEntry>>(*manifest);
  std::set<Uuid> transcripts;
  for (const auto& entry : entries) {
    if (!transcripts.insert(entry.transcriptID).second)
      refuse("Archive identities are ambiguous. No cleanup was selected.");
  }
  return entries;
}

}  // namespace

bool isCleanupCandidate(std::string_view name, TranscriptCleanupKind kind, const AgentArchiveEntry& entry) {
  switch (kind) {
    case Kind::searchCache:
      return false;
    case Kind::migrationBackups:
      return std::ranges::find(migrationBackupNames, name) != migrationBackupNames.end();
    case Kind::oldExportSnapshots:
      return isExportSnapshotName(name) && entry.exportedSnapshot != name;
    case Kind::olderSourceRevisions: {
      const auto current = Uuid::parse(entry.revisionID);
      const auto revision = RawSourceArchive::revisionID(name);
      return current && revision && *revision != *current;
    }
    case Kind::duplicateSources:
      return RawSourceArchive::isFileSourceName(name);
    case Kind::duplicateSnapshots:
    case Kind::retireExportSnapshots:
      return isExportSnapshotName(name);
    case Kind::compressSources:
      return name.ends_with(".source") && RawSourceArchive::isFileSourceName(name);
  }
  return false;
}

TranscriptCleanupPlan reviewCleanup(const AppConfig& config, TranscriptCleanupKind kind,
                                    std::optional<std::int64_t> olderRevisionLimit, const CleanupContext& context) {
  const fs::path root = canonicalCleanupRoot(config.storePath);
  if (!entryIsPresent(root))
    refuse(
        "The library folder is unavailable. For a new library, save a meeting or import a chat first. For an "
        "existing library, check its location and try again.");
  recoverAbandonedClaim(root);
  const auto manifest = manifestBytes(root);

  Review review{config, kind, olderRevisionLimit, context, root, {}, {}, {}, 0, 0, 0};
  if (kind == Kind::searchCache) {
    review.reviewSearchCache();
  } else {
    review.walkEntries(verifiedEntries(manifest));
    if (sharesFiles(kind))
      review.selectSharing();
    else
      review.selectRemovals();
  }
  if (manifestBytes(root) != manifest) refuse("Collection changed during review. Review cleanup again.");

  mergeSort(review.selections, [](const CleanupSelection& left, const CleanupSelection& right) {
    return left.file.path < right.file.path;
  });
  mergeSort(review.dependencies, byPath);

  TranscriptCleanupPlan plan;
  plan.id = Uuid::random();
  plan.createdAt = context.clock->now();
  plan.kind = kind;
  plan.files = review.files;
  plan.potentialAllocatedBytes = review.freeable;
  plan.excludedArchives = review.excluded;
  plan.root = root;
  plan.manifest = manifest;
  plan.paths = relativePathsOf(review.selections, root);
  plan.examples = examplesOf(plan.paths);
  plan.selections = std::move(review.selections);
  plan.dependencies = std::move(review.dependencies);
  plan.olderRevisionLimit = olderRevisionLimit;
  return plan;
}

}  // namespace tessaryn
