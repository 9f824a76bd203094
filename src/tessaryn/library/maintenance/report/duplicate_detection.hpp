#pragma once

#include <cstdint>
#include <set>
#include <stop_token>
#include <vector>

#include "tessaryn/library/maintenance/report/storage_file.hpp"
#include "tessaryn/library/maintenance/report/transcript_storage_report.hpp"

namespace tessaryn {

/// The byte-identical sets among a scan's eligible originals and snapshots.
struct DuplicateFindings {
  std::vector<TranscriptStorageDuplicate> duplicates;  ///< The first 100 sets found, largest saving first.
  std::int64_t groups = 0;                             ///< Every set, listed or not.
  std::int64_t surplusFiles = 0;
  std::int64_t allocatedBytes = 0;
};

/// Finds the sets among `eligible` (originals in file form and export snapshots of the store root),
/// as the options ask. Only files of one category and size are hashed, only files of one hash are
/// compared byte for byte, and every file is proved unchanged before and after it is read: one that
/// changed or cannot be read is left out with a warning. In a set, the copy that would be kept comes
/// first: not an older revision, then the most links, then the smallest relative path. Older
/// revisions, already offered for removal, add nothing to a set's saving. Throws `Cancelled`.
DuplicateFindings findDuplicates(const std::vector<StorageFile>& eligible, const TranscriptStorageOptions& options,
                                 const std::set<StorageIdentity>& olderRevisions, StorageWarnings& warnings,
                                 const StorageProgress& progress, const std::stop_token& stop);

/// The keyed hash of the whole file, checked unchanged before and after; throws for a changed or
/// unreadable file and `Cancelled`.
std::uint64_t storageContentHash(const StorageFile& file, const std::stop_token& stop);
/// Whether the two files hold the same bytes, both checked unchanged before and after.
bool sameStorageContent(const StorageFile& first, const StorageFile& second, const std::stop_token& stop);

}  // namespace tessaryn
