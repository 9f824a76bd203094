#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/policy/preferences.hpp"
#include "tessaryn/activity/records/segment.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// Captured activity on disk: the capture preferences in "preferences.json" and one document per
/// segment in "segments", named by the segment's id in upper case with ".json" (docs/activity-store.md).
///
/// Every operation goes straight to the file system: the folder listing is the index, and every
/// write replaces a whole file atomically, created with mode 0600 in folders of mode 0700. No path
/// is followed through a link: a path with a ".." component, a symbolic link at the path or at any
/// folder above it, and a file with a second hard link are refused, so nothing outside the store is
/// ever read or written. The store takes no lock; callers serialise operations that may overlap.
///
/// The store's own refusals are `TessarynError` (configuration) with a sentence for people; record
/// validation raises `ActivityRecordValidationError`; the file system's and the decoder's errors
/// pass through unchanged.
class ActivityStore {
 public:
  /// Bytes of any file the store reads, and of an encoded segment it saves.
  static constexpr std::int64_t maximumRecordBytes = 131072;
  /// Entries of any kind that the segment folder may hold: a new segment is refused once it holds
  /// this many, and a listing fails above it.
  static constexpr std::int64_t maximumFolderEntries = 3000;
  static constexpr std::int64_t maximumPageSize = 50;

  /// A store in `root` whose segment files may add up to `maximumBytes`; "preferences.json" does not
  /// count. Nothing touches the disk.
  ActivityStore(std::filesystem::path root, std::int64_t maximumBytes);

  const std::filesystem::path& root() const { return root_; }
  std::int64_t maximumBytes() const { return maximumBytes_; }

  /// The stored preferences, or the defaults when there is no "preferences.json".
  ActivityPreferences loadPreferences() const;
  /// Replaces "preferences.json". Preferences that encode to more than 131072 bytes, which could
  /// not be read back, are refused and the old file stays.
  void savePreferences(const ActivityPreferences& preferences) const;

  /// Validates the segment and replaces its file. Refused, with the old file untouched: an encoded
  /// record over 131072 bytes, a new segment when the folder already holds 3000 entries, and a save
  /// that would bring the segment files above `maximumBytes` (exactly the budget is accepted). A
  /// segment stored under a lower-case file name is replaced under that name.
  void saveSegment(const ActivitySegment& segment) const;

  /// The segment files: names that are a UUID in either case followed by ".json", in name order.
  /// Fails when the folder holds more than 3000 entries, or when any segment file fails the path test.
  std::vector<std::filesystem::path> segmentFiles() const;
  /// The sizes of the segment files added up.
  std::int64_t totalBytes() const;

  /// Newest segments first (by `startedAt`; equal starts in ascending file-name order), skipping
  /// `offset` (a negative one counts as 0) and taking `limit`, clamped to 1 to 50. Every segment file
  /// is read and decoded, and the first failure fails the page; only the page is kept in memory.
  std::vector<ActivitySegment> page(std::int64_t offset, std::int64_t limit) const;

  /// The segment stored under `id`, whatever the case of its file name. A missing file raises the
  /// file system's error.
  ActivitySegment loadSegment(const Uuid& id) const;

  /// The retention pass. In every segment, drafts and clipboard interactions an hour old or older
  /// are removed; a segment that ended more than a day before `now` loses its raw content once
  /// (`rawExpired`), and one that ended more than 30 days before is deleted. Only changed segments
  /// are rewritten, each under the name it was read from. A segment that cannot be read, decoded,
  /// written or deleted does not stop the pass: the others are handled, and then the first failure
  /// is raised. The entry limit of listings does not apply, so a crowded folder can still be pruned.
  void prune(Date now) const;

  /// The path test that runs before every read and write: an absolute path without ".."; no
  /// symbolic link at the path or at any folder above it short of "/"; at the path itself, no
  /// regular file with more than one hard link. Items that do not exist are passed over.
  static void checkPath(const std::filesystem::path& path);
  /// The bytes of the file at `path` after the path test; "Activity record is too large." above
  /// 131072 bytes.
  static std::string readRecord(const std::filesystem::path& path);
  /// Replaces the file at `path` with `bytes` after the path test, creating missing folders with
  /// mode 0700 and the file with mode 0600.
  static void writeAtomically(std::string_view bytes, const std::filesystem::path& path);

 private:
  std::filesystem::path segmentsFolder() const;
  std::filesystem::path preferencesFile() const;

  std::filesystem::path root_;
  std::int64_t maximumBytes_;
};

}  // namespace tessaryn
