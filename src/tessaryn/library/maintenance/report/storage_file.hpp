#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/maintenance/report/transcript_storage_category.hpp"

namespace tessaryn {

/// Where a file's data lives: one key per physical file, however many links it has.
struct StorageIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  auto operator<=>(const StorageIdentity&) const = default;
};

/// One regular file as the storage scan measured it.
struct StorageFile {
  std::filesystem::path path;
  std::string relative;  ///< From its scanned folder, components joined by "/".
  TranscriptStorageCategory category = TranscriptStorageCategory::other;
  StorageIdentity identity;
  std::int64_t bytes = 0;
  std::int64_t allocated = 0;  ///< Blocks allocated on disk, in bytes.
  Date modified;
  std::int64_t links = 1;
};

/// Measures `path` again, without following a link. Throws `TessarynError::configuration` with
/// "File changed during storage scan." when it is no longer a regular file, and the file system's
/// error when it cannot be examined.
StorageFile measureStorageFile(const std::filesystem::path& path, std::string relative,
                               TranscriptStorageCategory category);

/// Receives the progress lines of a scan, on the scanning thread.
using StorageProgress = std::function<void(const std::string& line)>;

/// The warnings of one scan, in the order they arose. Per-file warnings stop at 20 entries in all, so
/// a broken folder of thousands of files says so once in a readable list.
class StorageWarnings {
 public:
  static constexpr std::size_t maximumCapped = 20;

  void addCapped(std::string_view warning);
  void addAlways(std::string_view warning);
  const std::vector<std::string>& list() const { return warnings_; }

 private:
  std::vector<std::string> warnings_;
};

}  // namespace tessaryn
