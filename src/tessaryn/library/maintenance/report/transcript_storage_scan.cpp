#include "tessaryn/library/maintenance/report/transcript_storage_scan.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"
#include "tessaryn/foundation/os/folder_walk.hpp"
#include "tessaryn/foundation/os/path_components.hpp"
#include "tessaryn/foundation/os/tilde_expansion.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"
#include "tessaryn/library/collection/agent_archive_entry.hpp"
#include "tessaryn/library/maintenance/report/duplicate_detection.hpp"
#include "tessaryn/library/maintenance/report/storage_progress_text.hpp"

namespace tessaryn {

namespace fs = std::filesystem;

namespace {

using Category = TranscriptStorageCategory;

constexpr std::size_t progressInterval = 2000;
constexpr std::size_t maximumManifestBytes = std::size_t{256} * 1024 * 1024;

constexpr std::string_view unverifiedRevisions =
    "Current source revisions could not be verified. Old-revision candidates were excluded.";
constexpr std::string_view unavailableRevision =
    "A current source revision is unavailable. Its older revisions were excluded.";
constexpr std::string_view unreadableFolder = "A folder could not be read. Totals may be incomplete.";
constexpr std::string_view unscannableRoot = "A configured folder could not be scanned.";
constexpr std::string_view unreadableEntry = "A file changed or could not be read. Refresh the preview.";
constexpr std::string_view changedDuringScan =
    "Collection changed during the scan. Refresh the preview before making a storage decision.";
constexpr std::string_view updateActive =
    "An index or collection update is active. These totals are a snapshot; refresh after it finishes.";

struct ScanRoot {
  fs::path path;
  std::optional<Category> category;  ///< None for the store root, whose files are classified by path.
};

// ----- The folders to walk.

fs::path resolved(const fs::path& path) { return fs::weakly_canonical(fs::absolute(path).lexically_normal()); }

bool isStrictlyBelow(const fs::path& path, const fs::path& folder) { return path != folder && isInside(path, folder); }

bool isSymbolicLink(const fs::path& path) {
  struct stat status{};
  return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool hasRoot(const std::vector<ScanRoot>& roots, const fs::path& path) {
  return std::ranges::any_of(roots, [&](const ScanRoot& root) { return root.path == path; });
}

// A fixed-category folder; a link is left out, since the scan never follows one.
void appendFixedRoot(std::vector<ScanRoot>& roots, const fs::path& folder, Category category) {
  if (isSymbolicLink(folder)) return;
  const fs::path path = resolved(folder);
  if (!hasRoot(roots, path)) roots.push_back({path, category});
}

std::vector<std::string> exportFolderTexts(const AppConfig& config) {
  std::vector<std::string> texts;
  texts.reserve(config.destinations.size() + (config.agentTranscripts ? config.agentTranscripts->sources.size() : 0));
  for (const auto& destination : config.destinations) texts.push_back(destination.path);
  if (config.agentTranscripts) {
    for (const auto& source : config.agentTranscripts->sources) texts.push_back(source.destinationPath);
  }
  std::erase_if(texts, [](const std::string& text) { return text.empty(); });
  return texts;
}

void appendExportFolder(std::vector<ScanRoot>& roots, const fs::path& folder) {
  const fs::path& store = roots.front().path;
  if ((folder == "/" && store != "/") || isStrictlyBelow(store, folder))
    throw TessarynError::configuration(
        "A destination contains the transcript store. Choose separate folders before scanning.");
  const bool covered = std::ranges::any_of(
      roots, [&](const ScanRoot& root) { return root.path == folder || isStrictlyBelow(folder, root.path); });
  if (covered) return;
  std::erase_if(roots, [&](const ScanRoot& root) {
    return root.category == Category::exports && isStrictlyBelow(root.path, folder);
  });
  roots.push_back({folder, Category::exports});
}

std::vector<ScanRoot> scanRootsOf(const AppConfig& config, const StorageScanFolders& folders,
                                  const Environment& environment) {
  std::vector<ScanRoot> roots{{resolved(config.storePath), std::nullopt}};
  if (folders.activity) appendFixedRoot(roots, *folders.activity, Category::activity);
  if (folders.support) {
    appendFixedRoot(roots, *folders.support / "addons/local-search", Category::addons);
    appendFixedRoot(roots, *folders.support / "client-config-backups", Category::clientBackups);
    if (folders.activity) appendFixedRoot(roots, *folders.support / "models", Category::models);
  }
  for (const auto& text : exportFolderTexts(config))
    appendExportFolder(roots, resolved(expandingTilde(text, environment)));
  return roots;
}

// ----- The manifest of imported chats.

std::optional<std::string> manifestBytes(const fs::path& store) {
  try {
    return readRegularFile(store / "agent-imports/manifest.json", maximumManifestBytes, LinkPolicy::refuse);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string upperCased(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The stored copy of a source, or the source's own location when none can be found.
fs::path storedLocationOf(const fs::path& source) {
  try {
    return RawSourceArchive::storedCopyLocation(source);
  } catch (const std::exception&) {
    return source;
  }
}

bool isAvailableRevision(const fs::path& source) {
  const fs::path location = storedLocationOf(source);
  struct stat status{};
  if (::lstat(location.c_str(), &status) != 0) return false;
  if (S_ISREG(status.st_mode)) return true;
  return S_ISDIR(status.st_mode) && RawSourceArchive::isFramesSourceName(location.filename().string());
}

// The manifest's rows, or nothing when it is missing or does not decode: then no revision is known
// to be current.
std::optional<std::vector<AgentArchiveEntry>> decodedRows(const std::optional<std::string>& manifest) {
  if (!manifest) return std::nullopt;
  try {
    return TessarynJSON::decode<std::vector<AgentArchiveEntry>>(*manifest);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

struct CurrentRevisions {
  bool verified = false;
  std::set<std::string> keys;         ///< "TRANSCRIPT/REVISION", both upper-case.
  std::set<std::string> transcripts;  ///< Upper-case transcripts whose current original is present.
};

CurrentRevisions currentRevisionsOf(const fs::path& store, const std::optional<std::string>& manifest,
                                    const TranscriptStorageOptions& options, StorageWarnings& warnings) {
  CurrentRevisions current;
  const auto rows = decodedRows(manifest);
  current.verified = rows.has_value();
  if (!current.verified) {
    if (options.oldSourceRevisions) warnings.addAlways(unverifiedRevisions);
    return current;
  }
  for (const auto& row : *rows) {
    const auto revision = Uuid::parse(row.revisionID);
    if (!revision) continue;
    const std::string transcript = row.transcriptID.text();
    current.keys.insert(transcript + "/" + revision->text());
    if (isAvailableRevision(store / "agent-imports" / transcript / (row.revisionID + ".source")))
      current.transcripts.insert(transcript);
    else if (options.oldSourceRevisions)
      warnings.addCapped(unavailableRevision);
  }
  return current;
}

// ----- The walk.

class StorageTally {
 public:
  StorageTally(const CurrentRevisions& current, StorageWarnings& warnings, const StorageScanContext& context)
      : current_(current), warnings_(warnings), context_(context) {
    for (const auto category : allStorageCategories()) buckets_[category] = {category, 0, 0, 0};
  }

  void walk(const ScanRoot& root, const std::vector<ScanRoot>& roots, bool isStore) {
    struct stat status{};
    if (::lstat(root.path.c_str(), &status) != 0) return;
    const auto nested = nestedRootsOf(root, roots);
    try {
      const FolderWalkCounts counts = walkFolderTree(
          root.path, [&](const WalkEntry& entry) { return visit(entry, root, nested, isStore); },
          [&](const fs::path&, const std::error_code&) { warnings_.addCapped(unreadableFolder); },
          [&](const fs::path&, const std::error_code&) {
            reportProgress();
            warnings_.addCapped(unreadableEntry);
          });
      // A folder nested past the walk's depth was not read either, so its files are not in the totals.
      const auto tooDeep = std::min<std::uint64_t>(counts.foldersTooDeep, StorageWarnings::maximumCapped);
      for (std::uint64_t folder = 0; folder < tooDeep; ++folder) warnings_.addCapped(unreadableFolder);
    } catch (const Cancelled&) {
      throw;
    } catch (const fs::filesystem_error& error) {
      if (error.path1() != root.path) throw;
      warnings_.addAlways(unscannableRoot);
    }
  }

  const std::map<Category, TranscriptStorageBucket>& buckets() const { return buckets_; }
  std::int64_t singleLinkBytes(Category category) const {
    const auto found = singleLinkBytes_.find(category);
    return found == singleLinkBytes_.end() ? 0 : found->second;
  }
  std::int64_t migrationBackupBytes() const { return migrationBackupBytes_; }
  std::int64_t sharedLinkFiles() const { return sharedLinkFiles_; }
  std::int64_t skippedSymlinks() const { return skippedSymlinks_; }
  const std::vector<StorageFile>& duplicateEligible() const { return duplicateEligible_; }
  const std::vector<StorageFile>& olderRevisions() const { return olderRevisions_; }

 private:
  static std::set<fs::path> nestedRootsOf(const ScanRoot& root, const std::vector<ScanRoot>& roots) {
    std::set<fs::path> nested;
    for (const auto& other : roots) {
      if (isStrictlyBelow(other.path, root.path)) nested.insert(other.path.lexically_relative(root.path));
    }
    return nested;
  }

  void reportProgress() {
    if (measured_ % progressInterval != 0) return;
    throwIfCancelled(context_.stop);
    if (context_.progress) context_.progress("Scanned " + groupedNumber(measured_) + " files");
  }

  WalkAction visit(const WalkEntry& entry, const ScanRoot& root, const std::set<fs::path>& nested, bool isStore) {
    reportProgress();
    if (entry.type == FileType::symbolicLink) {
      ++skippedSymlinks_;
      return WalkAction::proceed;
    }
    if (entry.type == FileType::directory)
      return nested.contains(entry.relativePath) ? WalkAction::skipChildren : WalkAction::proceed;
    if (entry.type != FileType::regular) return WalkAction::proceed;

    std::string relative = entry.relativePath.generic_string();
    const Category category = root.category ? *root.category : storageCategory(relative);
    count(fileOf(entry, std::move(relative), category), isStore);
    return WalkAction::proceed;
  }

  static StorageFile fileOf(const WalkEntry& entry, std::string relative, Category category) {
    StorageFile file;
    file.path = entry.path;
    file.relative = std::move(relative);
    file.category = category;
    file.identity = {entry.device, entry.inode};
    file.bytes = static_cast<std::int64_t>(entry.size);
    file.allocated = static_cast<std::int64_t>(entry.allocatedBytes);
    file.modified = entry.modified;
    file.links = static_cast<std::int64_t>(entry.linkCount);
    return file;
  }

  void count(StorageFile file, bool isStore) {
    ++measured_;
    auto& bucket = buckets_[file.category];
    ++bucket.files;
    bucket.logicalBytes += file.bytes;
    if (seen_.insert(file.identity).second)
      bucket.allocatedBytes += file.allocated;
    else
      ++sharedLinkFiles_;
    if (file.links == 1) countSingleLink(file);
    if (isStore) noteStoreFile(std::move(file));
  }

  void countSingleLink(const StorageFile& file) {
    singleLinkBytes_[file.category] += file.allocated;
    if (file.category != Category::migrationBackups) return;
    const std::string chat = upperCased(file.path.parent_path().filename().string());
    if (current_.transcripts.contains(chat)) migrationBackupBytes_ += file.allocated;
  }

  void noteStoreFile(StorageFile file) {
    const std::string name = file.path.filename().string();
    if (file.category == Category::exportSnapshots) duplicateEligible_.push_back(file);
    if (file.category != Category::sourceRevisions) return;
    if (RawSourceArchive::isFileSourceName(name)) duplicateEligible_.push_back(file);
    if (current_.verified && isOlderRevision(file.relative)) olderRevisions_.push_back(std::move(file));
  }

  bool isOlderRevision(const std::string& relative) const {
    std::vector<std::string> parts;
    for (const auto& part : fs::path(relative)) {
      if (!part.empty() && part != "/") parts.push_back(part.string());
    }
    if (parts.size() < 3) return false;
    const std::string chat = upperCased(parts[1]);
    if (!current_.transcripts.contains(chat)) return false;
    const auto revision = RawSourceArchive::revisionID(parts[2]);
    return revision && !current_.keys.contains(chat + "/" + revision->text());
  }

  const CurrentRevisions& current_;
  StorageWarnings& warnings_;
  const StorageScanContext& context_;
  std::map<Category, TranscriptStorageBucket> buckets_;
  std::set<StorageIdentity> seen_;
  std::map<Category, std::int64_t> singleLinkBytes_;
  std::size_t measured_ = 0;
  std::int64_t migrationBackupBytes_ = 0;
  std::int64_t sharedLinkFiles_ = 0;
  std::int64_t skippedSymlinks_ = 0;
  std::vector<StorageFile> duplicateEligible_;
  std::vector<StorageFile> olderRevisions_;
};

// ----- Candidates and totals.

TranscriptStorageCandidate bucketCandidate(const StorageTally& tally, Category category, std::string id,
                                           std::string title) {
  const auto& bucket = tally.buckets().at(category);
  return {std::move(id), std::move(title), bucket.files, bucket.logicalBytes, tally.singleLinkBytes(category), true};
}

// Older revisions free their space only where every link of the data is an older revision.
TranscriptStorageCandidate olderRevisionsCandidate(const std::vector<StorageFile>& older,
                                                   std::set<StorageIdentity>& identities) {
  TranscriptStorageCandidate candidate{
      "old-source-revisions", "Older source revisions \u00B7 review required", 0, 0, 0, true};
  std::map<StorageIdentity, std::vector<const StorageFile*>> groups;
  for (const auto& file : older) {
    ++candidate.files;
    candidate.logicalBytes += file.bytes;
    groups[file.identity].push_back(&file);
    identities.insert(file.identity);
  }
  for (const auto& [identity, files] : groups) {
    if (static_cast<std::int64_t>(files.size()) == files.front()->links)
      candidate.allocatedBytes += files.front()->allocated;
  }
  return candidate;
}

std::int64_t singleLinkOlderBytes(const std::vector<StorageFile>& older) {
  std::int64_t total = 0;
  for (const auto& file : older) {
    if (file.links == 1) total += file.allocated;
  }
  return total;
}

// A lock that cannot be looked for may be held: the report then warns as it does for one in place.
bool mayBeHeld(const fs::path& lock) {
  try {
    return entryIsPresent(lock);
  } catch (const fs::filesystem_error&) {
    return true;
  }
}

bool isUpdateActive(const fs::path& store) {
  return mayBeHeld(store / "search/index.lock") || mayBeHeld(store / "agent-imports/collect.lock");
}

}  // namespace

TranscriptStorageReport scanTranscriptStorage(const AppConfig& config, const StorageScanFolders& folders,
                                              const TranscriptStorageOptions& options,
                                              const StorageScanContext& context) {
  throwIfCancelled(context.stop);
  const auto roots = scanRootsOf(config, folders, context.environment);
  const fs::path& store = roots.front().path;
  StorageWarnings warnings;
  const auto manifestAtStart = manifestBytes(store);
  const auto current = currentRevisionsOf(store, manifestAtStart, options, warnings);

  StorageTally tally(current, warnings, context);
  for (std::size_t index = 0; index < roots.size(); ++index) tally.walk(roots[index], roots, index == 0);

  TranscriptStorageReport report;
  report.options = options;
  std::set<StorageIdentity> olderIdentities;
  if (options.textOnly)
    report.candidates.push_back(bucketCandidate(tally, Category::toolPassages, "text-only",
                                                "Text-only index \u00B7 derived tool passage files"));
  if (options.migrationBackups)
    report.candidates.push_back(bucketCandidate(tally, Category::migrationBackups, "migration-backups",
                                                "Migration rollback copies \u00B7 review required"));
  if (options.oldSourceRevisions && current.verified)
    report.candidates.push_back(olderRevisionsCandidate(tally.olderRevisions(), olderIdentities));

  auto duplicates =
      findDuplicates(tally.duplicateEligible(), options, olderIdentities, warnings, context.progress, context.stop);

  const bool stable = manifestBytes(store) == manifestAtStart;
  if (!stable) warnings.addAlways(changedDuringScan);
  if (isUpdateActive(store)) warnings.addAlways(updateActive);

  report.measuredCleanupBytes = std::map<std::string, std::int64_t>{
      {"searchCache", tally.singleLinkBytes(Category::searchDatabase) + tally.singleLinkBytes(Category::textPassages) +
                          tally.singleLinkBytes(Category::toolPassages)},
      {"migrationBackups", stable ? tally.migrationBackupBytes() : 0},
      {"olderSourceRevisions", stable ? singleLinkOlderBytes(tally.olderRevisions()) : 0},
  };
  for (const auto& [category, bucket] : tally.buckets()) {
    if (bucket.files > 0) report.buckets.push_back(bucket);
  }
  report.duplicates = std::move(duplicates.duplicates);
  report.duplicateGroups = duplicates.groups;
  report.duplicateFiles = duplicates.surplusFiles;
  report.duplicateAllocatedBytes = duplicates.allocatedBytes;
  report.potentialAllocatedBytes = duplicates.allocatedBytes;
  for (const auto& candidate : report.candidates) report.potentialAllocatedBytes += candidate.allocatedBytes;
  report.sharedLinkFiles = tally.sharedLinkFiles();
  report.skippedSymlinks = tally.skippedSymlinks();
  report.warnings = warnings.list();
  for (const auto& root : roots) report.roots.push_back(root.path.string());
  report.dryRun = true;
  report.scannedAt = context.clock->now();
  return report;
}

}  // namespace tessaryn
