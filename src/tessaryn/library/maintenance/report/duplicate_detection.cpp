#include "tessaryn/library/maintenance/report/duplicate_detection.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/keyed_hash.hpp"
#include "tessaryn/foundation/core/merge_sort.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/chunked_file_reader.hpp"
#include "tessaryn/foundation/os/file_error.hpp"

namespace tessaryn {

namespace {

constexpr std::size_t chunkBytes = 1'048'576;
constexpr std::size_t maximumListedSets = 100;
constexpr std::size_t maximumExamples = 5;
constexpr std::string_view unreadableCandidate = "A duplicate candidate changed or could not be read. It was excluded.";
constexpr std::string_view changedCandidate = "A duplicate candidate changed during verification. It was excluded.";

// The file at the record's path is still the one measured: same data, size and modification time.
void verifyUnchanged(const StorageFile& file) {
  struct stat status{};
  if (::lstat(file.path.c_str(), &status) != 0) throwFileError("lstat", file.path);
  const bool same = S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_dev) == file.identity.device &&
                    static_cast<std::uint64_t>(status.st_ino) == file.identity.inode &&
                    static_cast<std::int64_t>(status.st_size) == file.bytes &&
                    Date::fromSecondsSince1970(static_cast<double>(status.st_mtim.tv_sec) +
                                               static_cast<double>(status.st_mtim.tv_nsec) / 1e9) == file.modified;
  if (!same) throw TessarynError::configuration("File changed during comparison.");
}

bool isSelected(const StorageFile& file, const TranscriptStorageOptions& options) {
  if (file.bytes == 0) return false;
  if (file.category == TranscriptStorageCategory::sourceRevisions) return options.duplicateSources;
  if (file.category == TranscriptStorageCategory::exportSnapshots) return options.duplicateSnapshots;
  return false;
}

// The selected files, hard links of one data set taken once, grouped by category and size.
// The groups point into `eligible`, which outlives them.
std::map<std::pair<TranscriptStorageCategory, std::int64_t>, std::vector<const StorageFile*>> sizeGroupsOf(
    const std::vector<StorageFile>& eligible, const TranscriptStorageOptions& options) {
  std::set<StorageIdentity> seen;
  std::map<std::pair<TranscriptStorageCategory, std::int64_t>, std::vector<const StorageFile*>> groups;
  for (const auto& file : eligible) {
    if (!isSelected(file, options) || !seen.insert(file.identity).second) continue;
    groups[{file.category, file.bytes}].push_back(&file);
  }
  std::erase_if(groups, [](const auto& group) { return group.second.size() < 2; });
  return groups;
}

// The order in which files of one hash try the clusters: the best copy to keep first.
void orderKeptFirst(std::vector<const StorageFile*>& files, const std::set<StorageIdentity>& olderRevisions) {
  mergeSort(files, [&](const StorageFile* left, const StorageFile* right) {
    const bool leftOlder = olderRevisions.contains(left->identity);
    const bool rightOlder = olderRevisions.contains(right->identity);
    if (leftOlder != rightOlder) return !leftOlder;
    if (left->links != right->links) return left->links > right->links;
    return left->relative < right->relative;
  });
}

class DuplicateSearch {
 public:
  DuplicateSearch(const std::set<StorageIdentity>& olderRevisions, StorageWarnings& warnings,
                  const StorageProgress& progress, const std::stop_token& stop)
      : olderRevisions_(olderRevisions), warnings_(warnings), progress_(progress), stop_(stop) {}

  void searchSizeGroup(const std::vector<const StorageFile*>& group, std::size_t totalFiles) {
    std::map<std::uint64_t, std::vector<const StorageFile*>> byHash;
    for (const StorageFile* file : group) {
      throwIfCancelled(stop_);
      ++hashed_;
      if (progress_)
        progress_("Comparing archive files " + std::to_string(hashed_) + " of " + std::to_string(totalFiles));
      try {
        byHash[storageContentHash(*file, stop_)].push_back(file);
      } catch (const Cancelled&) {
        throw;
      } catch (const std::exception&) {
        warnings_.addCapped(unreadableCandidate);
      }
    }
    for (auto& [hash, files] : byHash) {
      if (files.size() >= 2) searchHashGroup(files);
    }
  }

  DuplicateFindings finish() {
    mergeSort(findings_.duplicates, [](const auto& left, const auto& right) {
      return left.potentialAllocatedBytes > right.potentialAllocatedBytes;
    });
    return std::move(findings_);
  }

 private:
  void searchHashGroup(std::vector<const StorageFile*>& files) {
    orderKeptFirst(files, olderRevisions_);
    std::vector<std::vector<const StorageFile*>> clusters;
    for (const StorageFile* file : files) place(file, clusters);
    for (const auto& cluster : clusters) {
      if (cluster.size() >= 2) addSet(cluster);
    }
  }

  void place(const StorageFile* file, std::vector<std::vector<const StorageFile*>>& clusters) {
    try {
      for (auto& cluster : clusters) {
        if (sameStorageContent(*cluster.front(), *file, stop_)) {
          cluster.push_back(file);
          return;
        }
      }
      clusters.push_back({file});
    } catch (const Cancelled&) {
      throw;
    } catch (const std::exception&) {
      warnings_.addCapped(changedCandidate);
    }
  }

  void addSet(const std::vector<const StorageFile*>& cluster) {
    const StorageFile& kept = *cluster.front();
    TranscriptStorageDuplicate set;
    set.id = kept.relative;
    set.category = kept.category;
    set.files = static_cast<std::int64_t>(cluster.size());
    set.bytesPerFile = kept.bytes;
    for (std::size_t index = 1; index < cluster.size(); ++index) {
      const StorageFile& copy = *cluster[index];
      if (copy.links == 1 && !olderRevisions_.contains(copy.identity)) set.potentialAllocatedBytes += copy.allocated;
    }
    for (std::size_t index = 0; index < std::min(cluster.size(), maximumExamples); ++index)
      set.examples.push_back(cluster[index]->relative);

    ++findings_.groups;
    findings_.surplusFiles += set.files - 1;
    findings_.allocatedBytes += set.potentialAllocatedBytes;
    if (findings_.duplicates.size() < maximumListedSets) findings_.duplicates.push_back(std::move(set));
  }

  const std::set<StorageIdentity>& olderRevisions_;
  StorageWarnings& warnings_;
  const StorageProgress& progress_;
  const std::stop_token& stop_;
  std::size_t hashed_ = 0;
  DuplicateFindings findings_;
};

}  // namespace

std::uint64_t storageContentHash(const StorageFile& file, const std::stop_token& stop) {
  verifyUnchanged(file);
  ChunkedFileReader reader(file.path, file.bytes, chunkBytes);
  KeyedHash hash;
  for (std::string_view chunk = reader.next(); !chunk.empty(); chunk = reader.next()) {
    throwIfCancelled(stop);
    hash.update(chunk);
  }
  verifyUnchanged(file);
  reader.close();
  return hash.finish();
}

bool sameStorageContent(const StorageFile& first, const StorageFile& second, const std::stop_token& stop) {
  verifyUnchanged(first);
  verifyUnchanged(second);
  ChunkedFileReader firstReader(first.path, first.bytes, chunkBytes);
  ChunkedFileReader secondReader(second.path, second.bytes, chunkBytes);
  throwIfCancelled(stop);
  bool same = true;
  while (true) {
    const std::string_view one = firstReader.next();
    const std::string_view other = secondReader.next();
    if (one.size() != other.size() || std::memcmp(one.data(), other.data(), one.size()) != 0) {
      same = false;
      break;
    }
    if (one.empty()) break;
    throwIfCancelled(stop);
  }
  verifyUnchanged(first);
  verifyUnchanged(second);
  firstReader.close();
  secondReader.close();
  return same;
}

DuplicateFindings findDuplicates(const std::vector<StorageFile>& eligible, const TranscriptStorageOptions& options,
                                 const std::set<StorageIdentity>& olderRevisions, StorageWarnings& warnings,
                                 const StorageProgress& progress, const std::stop_token& stop) {
  const auto sizeGroups = sizeGroupsOf(eligible, options);
  std::size_t totalFiles = 0;
  for (const auto& [key, files] : sizeGroups) totalFiles += files.size();
  DuplicateSearch search(olderRevisions, warnings, progress, stop);
  for (const auto& [key, files] : sizeGroups) search.searchSizeGroup(files, totalFiles);
  return search.finish();
}

}  // namespace tessaryn
