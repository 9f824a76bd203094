#pragma once

#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <vector>

#include "tessaryn/library/maintenance/cleanup_stamp.hpp"

namespace tessaryn {

// The file-level proofs of reviewed cleanup. Each takes the stamps a review recorded, takes them
// afresh inside `root` with every component checked, and throws "A reviewed file changed. Review
// cleanup again." when one is no longer the same file (sharing storage is no change). Digests are
// the keyed hash of this process, fed in chunks of 1 MiB with a stop test between them, so memory
// stays bounded by two chunks; a stop throws `Cancelled`.

/// Throws unless `stamp` still describes the same, unchanged item.
void verifyCleanupStamp(const CleanupStamp& stamp, const std::filesystem::path& root);

/// The digest of a regular file's bytes, the file proved unchanged before and after.
std::uint64_t cleanupContentHash(const CleanupStamp& file, const std::filesystem::path& root,
                                 const std::stop_token& stop = {});

struct FramesDigest {
  std::uint64_t hash = 0;
  /// "frame-count" and then every frame file, in frame order.
  std::vector<CleanupStamp> stamps;
};
/// The digest of a frame folder's stored frames. Throws "A shared revision contains unexpected
/// files." unless the folder holds exactly its frame count and one file per frame.
FramesDigest cleanupFramesHash(const CleanupStamp& folder, const std::filesystem::path& root,
                               const std::stop_token& stop = {});

/// Whether two regular files hold the same bytes, both proved unchanged before and after.
bool cleanupSameContent(const CleanupStamp& first, const CleanupStamp& second, const std::filesystem::path& root,
                        const std::stop_token& stop = {});

/// Makes `duplicate`'s path a hard link to `primary`'s file, replacing it in one rename, so the path
/// never stands empty. Throws "Files are no longer identical. Nothing was shared." when they differ.
/// A recovery link holds the duplicate's data until the replacement is done; after a failure the
/// duplicate is put back when its path is gone, and the recovery link stays when it is not.
void shareDuplicate(const CleanupStamp& duplicate, const CleanupStamp& primary, const std::filesystem::path& root,
                    const std::stop_token& stop = {});

}  // namespace tessaryn
