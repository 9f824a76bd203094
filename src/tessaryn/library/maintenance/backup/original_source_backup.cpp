#include "tessaryn/library/maintenance/backup/original_source_backup.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <vector>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"
#include "tessaryn/foundation/os/exclusive_create.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/foundation/os/file_error.hpp"
#include "tessaryn/foundation/os/path_components.hpp"
#include "tessaryn/foundation/os/support_folders.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"
#include "tessaryn/library/collection/agent_archive_entry.hpp"
#include "tessaryn/library/collection/agent_collection_lease.hpp"

namespace tessaryn {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t maximumManifestBytes = std::size_t{256} * 1024 * 1024;
constexpr std::size_t maximumRecordBytes = std::size_t{64} * 1024;
constexpr std::size_t progressInterval = 25;
// Tested in this order; the first suffix that matches names the stored form.
constexpr std::array<std::string_view, 3> storedSuffixes{".source.tparts", ".source.traw", ".source"};

[[noreturn]] void refuse(std::string_view message) { throw TessarynError::configuration(std::string(message)); }

void guardFolder(const fs::path& path) {
  RawSourceArchive::requireUnredirectedItem(path, RawSourceArchive::ItemType::directory);
}
void guardFile(const fs::path& path) {
  RawSourceArchive::requireUnredirectedItem(path, RawSourceArchive::ItemType::regularFile);
}

// A folder made here is synced into its parent: a package is durable only when every folder on
// the way to it is, and the originals it stands for may be trashed once it is placed.
void ensureFolder(const fs::path& path) {
  if (!entryIsPresent(path)) {
    if (::mkdir(path.c_str(), 0700) != 0) throwFileError("mkdir", path);
    syncFolder(path.parent_path());
  }
  guardFolder(path);
}

std::optional<Uuid> revisionOfName(std::string_view name) {
  for (const auto suffix : storedSuffixes) {
    if (name.ends_with(suffix)) return Uuid::parse(name.substr(0, name.size() - suffix.size()));
  }
  return std::nullopt;
}

std::vector<std::string> sortedNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

std::vector<AgentArchiveEntry> manifestRows(const fs::path& manifest) {
  guardFile(manifest);
  auto rows = TessarynJSON::decode<std::vector<AgentArchiveEntry>>(
      readRegularFile(manifest, maximumManifestBytes, LinkPolicy::refuse));
  std::set<Uuid> transcripts;
  for (const auto& row : rows) {
    if (!transcripts.insert(row.transcriptID).second) refuse("Archive identities are ambiguous.");
  }
  return rows;
}

// A package folder under construction, removed unless it was moved into place.
class PackageUnderConstruction {
 public:
  explicit PackageUnderConstruction(const fs::path& chatFolder)
      : path_(chatFolder / (".archive-" + Uuid::random().text())) {
    ensureFolder(path_);
  }
  ~PackageUnderConstruction() {
    std::error_code ignored;
    if (!placed_) fs::remove_all(path_, ignored);
  }
  PackageUnderConstruction(const PackageUnderConstruction&) = delete;
  PackageUnderConstruction& operator=(const PackageUnderConstruction&) = delete;

  const fs::path& path() const { return path_; }
  void placeAt(const fs::path& package) {
    // A rename that never replaces: a package takes its name once.
    if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, package.c_str(), RENAME_NOREPLACE) != 0)
      throwFileError("rename", package);
    placed_ = true;
  }

 private:
  fs::path path_;
  bool placed_ = false;
};

// Builds the package, or checks the one that is there; true when it was built.
bool storePackage(const fs::path& storedOriginal, const OriginalSourceRecord& record, const fs::path& package,
                  const std::stop_token& stop) {
  if (entryIsPresent(package)) {
    checkOriginalPackage(package, record, storedOriginal, stop);
    return false;
  }
  PackageUnderConstruction building(package.parent_path());
  const bool isPlain = storedOriginal.extension() == ".source";
  const fs::path copy = building.path() / (isPlain ? "original.source" : "original.source.traw");
  {
    FileDescriptor file = createFileExclusively(copy, 0600);
    RawSourceArchive::copyStoredForm(storedOriginal, file, copy, stop);
    syncFile(file, copy);
    file.close(copy);
  }
  RawSourceArchive::verifyCopy(copy, storedOriginal, stop);
  writeNewFile(building.path() / "revision.json", TessarynJSON::encode(record));
  throwIfCancelled(stop);
  building.placeAt(package);
  // The package must be durable under its name before the original it stands for may go.
  syncFolder(package.parent_path());
  return true;
}

}  // namespace

fs::path originalImportsFolder(const fs::path& chosen, const fs::path& store, const Environment& environment) {
  const fs::path resolved = fs::weakly_canonical(fs::absolute(chosen));
  const fs::path folder =
      resolved.filename() == originalImportsFolderName ? resolved : resolved / originalImportsFolderName;
  const fs::path support = fs::weakly_canonical(productSupportFolder(environment));
  const auto overlaps = [&](const fs::path& other) { return isInside(folder, other) || isInside(other, folder); };
  if (overlaps(fs::weakly_canonical(store)) || overlaps(support))
    refuse("Choose an archive folder outside Tessaryn\u2019s application data.");
  guardFolder(resolved);
  return folder;
}

fs::path archivedOriginal(const fs::path& package) {
  guardFolder(package);
  fs::path copy = package / "original.source";
  if (!entryIsPresent(copy)) copy = package / "original.source.traw";
  guardFile(copy);
  return copy;
}

void checkOriginalPackage(const fs::path& package, const OriginalSourceRecord& expected, const fs::path& storedOriginal,
                          const std::stop_token& stop) {
  const fs::path copy = archivedOriginal(package);
  const fs::path recordFile = package / "revision.json";
  guardFile(recordFile);
  const auto record =
      TessarynJSON::decode<OriginalSourceRecord>(readRegularFile(recordFile, maximumRecordBytes, LinkPolicy::refuse));
  if (record != expected) refuse("An archive package has conflicting revision metadata.");
  RawSourceArchive::verifyCopy(copy, storedOriginal, stop);
}

void writeArchivedOriginal(const fs::path& package, const FileDescriptor& target, const fs::path& targetPath,
                           const std::stop_token& stop) {
  const fs::path copy = archivedOriginal(fs::weakly_canonical(package));
  if (copy.extension() == ".source") {
    RawSourceArchive::copyStoredForm(copy, target, targetPath, stop);
    return;
  }
  RawSourceArchive::readChunks(copy, [&](std::string_view chunk) { writeAll(target, chunk, targetPath); }, stop);
}

OriginalSourceBackupResult archiveOriginalSources(const fs::path& store, const fs::path& chosen,
                                                  const CleanupContext& context) {
  const fs::path root = fs::weakly_canonical(fs::absolute(store));
  const fs::path folder = originalImportsFolder(chosen, root, context.environment);
  const fs::path imports = root / "agent-imports";
  const fs::path manifest = imports / "manifest.json";
  if (!entryIsPresent(manifest)) return {};
  guardFolder(imports);
  const auto lease = AgentCollectionLease::acquire(imports);
  const auto rows = manifestRows(manifest);
  if (rows.empty()) return {};
  ensureFolder(folder);

  OriginalSourceBackupResult result;
  for (std::size_t index = 0; index < rows.size(); ++index) {
    throwIfCancelled(context.stop);
    if (index % progressInterval == 0 && context.progress)
      context.progress("Archiving chat " + std::to_string(index + 1) + " of " + std::to_string(rows.size()) + "\u2026");
    const AgentArchiveEntry& row = rows[index];
    const fs::path sources = imports / row.transcriptID.text();
    guardFolder(sources);
    const fs::path chatFolder = folder / row.transcriptID.text();
    ensureFolder(chatFolder);
    std::set<Uuid> seen;
    for (const auto& name : sortedNames(sources)) {
      throwIfCancelled(context.stop);
      const auto revision = revisionOfName(name);
      if (!revision || !seen.insert(*revision).second) continue;
      const fs::path stored = RawSourceArchive::storedCopyLocation(sources / (name.substr(0, 36) + ".source"));
      const OriginalSourceRecord record{1, row.provider, row.externalID, row.transcriptID, *revision};
      if (storePackage(stored, record, chatFolder / revision->text(), context.stop))
        ++result.copied;
      else
        ++result.alreadyArchived;
    }
  }
  return result;
}

}  // namespace tessaryn
