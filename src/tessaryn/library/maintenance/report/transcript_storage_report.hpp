#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_kind.hpp"
#include "tessaryn/library/maintenance/report/transcript_storage_category.hpp"

namespace tessaryn {

/// What a storage scan measures beyond the category totals.
struct TranscriptStorageOptions {
  bool textOnly = false;  ///< The saving of a text-only search index.
  bool migrationBackups = false;
  bool oldSourceRevisions = false;
  bool duplicateSources = false;
  bool duplicateSnapshots = false;

  bool operator==(const TranscriptStorageOptions&) const = default;
};
BOOST_DESCRIBE_STRUCT(TranscriptStorageOptions, (),
                      (textOnly, migrationBackups, oldSourceRevisions, duplicateSources, duplicateSnapshots))

/// The totals of one category. Allocated bytes count hard-linked data once.
struct TranscriptStorageBucket {
  TranscriptStorageCategory category = TranscriptStorageCategory::other;
  std::int64_t files = 0;
  std::int64_t logicalBytes = 0;
  std::int64_t allocatedBytes = 0;

  bool operator==(const TranscriptStorageBucket&) const = default;
};
BOOST_DESCRIBE_STRUCT(TranscriptStorageBucket, (), (category, files, logicalBytes, allocatedBytes))

/// Files that the user may review for removal.
struct TranscriptStorageCandidate {
  std::string id;  ///< "text-only", "migration-backups" or "old-source-revisions".
  std::string title;
  std::int64_t files = 0;
  std::int64_t logicalBytes = 0;
  std::int64_t allocatedBytes = 0;  ///< What removing them would free.
  bool requiresReview = true;

  bool operator==(const TranscriptStorageCandidate&) const = default;
};
BOOST_DESCRIBE_STRUCT(TranscriptStorageCandidate, (), (id, title, files, logicalBytes, allocatedBytes, requiresReview))

/// One set of byte-identical files.
struct TranscriptStorageDuplicate {
  std::string id;  ///< The relative path of the copy that would be kept.
  TranscriptStorageCategory category = TranscriptStorageCategory::other;
  std::int64_t files = 0;
  std::int64_t bytesPerFile = 0;
  std::int64_t potentialAllocatedBytes = 0;  ///< What sharing storage would free.
  std::vector<std::string> examples;         ///< The kept copy first.

  bool operator==(const TranscriptStorageDuplicate&) const = default;
};
BOOST_DESCRIBE_STRUCT(TranscriptStorageDuplicate, (),
                      (id, category, files, bytesPerFile, potentialAllocatedBytes, examples))

/// One cleanup offer derived from a report; not stored.
struct TranscriptStorageOpportunity {
  TranscriptCleanupKind kind = TranscriptCleanupKind::searchCache;
  std::int64_t allocatedBytes = 0;

  bool operator==(const TranscriptStorageOpportunity&) const = default;
};

/// The result of one storage scan. It describes a measurement; nothing was changed.
struct TranscriptStorageReport {
  Date scannedAt;
  TranscriptStorageOptions options;
  std::vector<TranscriptStorageBucket> buckets;  ///< Category order; only categories with files.
  std::vector<TranscriptStorageCandidate> candidates;
  std::vector<TranscriptStorageDuplicate> duplicates;  ///< At most 100 sets, largest saving first.
  std::int64_t duplicateGroups = 0;                    ///< Every set found, listed or not.
  std::int64_t duplicateFiles = 0;                     ///< Surplus copies in them.
  std::int64_t duplicateAllocatedBytes = 0;
  std::int64_t potentialAllocatedBytes = 0;
  std::int64_t sharedLinkFiles = 0;  ///< Files whose data was already counted through another link.
  std::int64_t skippedSymlinks = 0;
  std::vector<std::string> warnings;
  std::vector<std::string> roots;
  bool dryRun = true;
  /// Measured space per cleanup kind, under the kind's stored name.
  std::optional<std::map<std::string, std::int64_t>> measuredCleanupBytes;

  std::int64_t totalLogicalBytes() const;
  std::int64_t totalAllocatedBytes() const;
  /// One offer for each measured kind above 0 bytes, largest first, then by stored name.
  std::vector<TranscriptStorageOpportunity> opportunities() const;

  bool operator==(const TranscriptStorageReport&) const = default;
};
BOOST_DESCRIBE_STRUCT(TranscriptStorageReport, (),
                      (scannedAt, options, buckets, candidates, duplicates, duplicateGroups, duplicateFiles,
                       duplicateAllocatedBytes, potentialAllocatedBytes, sharedLinkFiles, skippedSymlinks, warnings,
                       roots, dryRun, measuredCleanupBytes))

}  // namespace tessaryn
