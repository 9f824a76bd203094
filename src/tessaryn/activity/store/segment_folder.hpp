#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/os/folder_walk.hpp"

namespace tessaryn {

/// An entry of the segment folder whose name makes it a segment file, with what lstat(2) said of it.
struct ActivitySegmentFile {
  std::filesystem::path path;
  std::string name;
  Uuid id;
  FileType type = FileType::other;
  std::uint64_t size = 0;
  std::uint64_t linkCount = 0;
};

/// One reading of the segment folder: its segment files in ascending name order, and how many
/// entries of any kind it holds.
struct ActivitySegmentFolder {
  std::vector<ActivitySegmentFile> files;
  std::int64_t entryCount = 0;

  /// Whether the folder holds more than the 3000 entries a listing accepts.
  enum class EntryLimit : std::uint8_t { enforced, ignored };

  /// Reads the folder at `path`, whose own path has passed the path test; an empty reading when
  /// nothing is there. With the limit enforced, more than 3000 entries fail with "Activity record
  /// limit reached.". The files themselves are not tested here.
  static ActivitySegmentFolder read(const std::filesystem::path& path, EntryLimit limit);

  /// The file of segment `id`: the canonical name when it is there, else the first listed file of
  /// that id in another spelling; nothing when the segment has no file.
  const ActivitySegmentFile* fileOf(const Uuid& id) const;

  /// The sizes of the segment files added up.
  std::int64_t totalBytes() const;
};

/// The canonical file name of a segment: its id in upper case, then ".json".
std::string segmentFileName(const Uuid& id);

/// The segment id of a file name: a UUID in either case followed by exactly ".json".
std::optional<Uuid> segmentIDOfFileName(std::string_view name);

}  // namespace tessaryn
