#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_kind.hpp"
#include "tessaryn/library/maintenance/cleanup_stamp.hpp"

namespace tessaryn {

/// One item a cleanup acts on: a regular file, a frame folder of an original, or the search cache
/// folder.
struct CleanupSelection {
  CleanupStamp file;
  /// The keyed content hash taken during review, of a file's bytes or of a frame folder's frames;
  /// absent only for the search cache. The key is drawn once per process, so a hash (and with it a
  /// plan) is valid only in the process that reviewed it.
  std::optional<std::uint64_t> hash;
  /// For the sharing kinds, the identical file whose storage the item will share.
  std::optional<CleanupStamp> primary;

  bool operator==(const CleanupSelection&) const = default;
};

/// What a review found, held in memory until it is applied; never stored.
struct TranscriptCleanupPlan {
  /// How many selection paths a plan shows as examples.
  static constexpr std::size_t maximumExamples = 30;

  Uuid id;  ///< A fresh identifier of this review; the apply names its journal after it.
  TranscriptCleanupKind kind = TranscriptCleanupKind::searchCache;
  Date createdAt;
  /// The files counted inside the search cache for "searchCache", else the number of selections.
  std::int64_t files = 0;
  std::int64_t potentialAllocatedBytes = 0;
  /// Archive entries left out because they failed verification.
  std::int64_t excludedArchives = 0;
  std::vector<std::string> examples;  ///< The first paths of `paths`.
  std::vector<std::string> paths;     ///< Every selection's path relative to the root, in selection order.
  std::filesystem::path root;         ///< The canonical root the plan was reviewed against.
  /// The exact bytes of "agent-imports/manifest.json" at the start of the review; absent when unreadable.
  std::optional<std::string> manifest;
  std::vector<CleanupSelection> selections;  ///< Sorted by the path of their file.
  /// What must still be unchanged when the plan is applied, sorted by path.
  std::vector<CleanupStamp> dependencies;
  /// The limit on candidate items the review respected; absent for none.
  std::optional<std::int64_t> olderRevisionLimit;

  /// For every selection with a primary, its root-relative path mapped to the primary's.
  std::map<std::string, std::string> sharedPaths() const;
};

/// The paths of `selections` relative to `root`, and the first of them as examples.
std::vector<std::string> relativePathsOf(const std::vector<CleanupSelection>& selections,
                                         const std::filesystem::path& root);
std::vector<std::string> examplesOf(const std::vector<std::string>& paths);

}  // namespace tessaryn
