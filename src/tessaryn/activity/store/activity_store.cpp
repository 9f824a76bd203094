#include "tessaryn/activity/store/activity_store.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "tessaryn/activity/records/record_validation.hpp"
#include "tessaryn/activity/store/retention.hpp"
#include "tessaryn/activity/store/segment_folder.hpp"
#include "tessaryn/activity/store/store_files.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view preferencesFileName = "preferences.json";
constexpr std::string_view segmentsFolderName = "segments";

using EntryLimit = ActivitySegmentFolder::EntryLimit;

// A listing in which every segment file has passed the path test; the folder's own path is tested
// once for all of them.
ActivitySegmentFolder testedListing(const std::filesystem::path& folder) {
  ActivityStore::checkPath(folder);
  ActivitySegmentFolder listing = ActivitySegmentFolder::read(folder, EntryLimit::enforced);
  for (const auto& file : listing.files) ActivityStoreFiles::requireUnsharedItem(file.type, file.linkCount);
  return listing;
}

ActivitySegment decodeSegment(const std::string& bytes) { return TessarynJSON::decode<ActivitySegment>(bytes); }

ActivitySegment readListedSegment(const ActivitySegmentFile& file) {
  return decodeSegment(ActivityStoreFiles::readTestedFile(file.path));
}

// --- Saving ---

void requireRoomForNewSegment(const ActivitySegmentFolder& listing) {
  // Every entry counts, not only segment files: a listing fails above the same limit, so a folder
  // crowded by other files must stop taking segments before it stops being listed.
  if (listing.entryCount >= ActivityStore::maximumFolderEntries) {
    throw TessarynError::configuration("Activity record limit reached. Capture stopped.");
  }
}

void requireBudget(const ActivitySegmentFolder& listing, const ActivitySegmentFile* existing, std::size_t newBytes,
                   std::int64_t maximumBytes) {
  const std::int64_t existingBytes = existing ? static_cast<std::int64_t>(existing->size) : 0;
  const std::int64_t others = saturatingSubtract(listing.totalBytes(), existingBytes);
  const std::int64_t newTotal = saturatingAdd(others, static_cast<std::int64_t>(newBytes));
  if (maximumBytes < newTotal) {
    throw TessarynError::configuration("Activity storage is full. Capture stopped; existing history was preserved.");
  }
}

// --- Paging ---

struct PageWindow {
  std::size_t first = 0;
  std::size_t count = 0;
};

PageWindow pageWindow(std::int64_t offset, std::int64_t limit) {
  return {.first = static_cast<std::size_t>(std::max<std::int64_t>(offset, 0)),
          .count = static_cast<std::size_t>(std::clamp<std::int64_t>(limit, 1, ActivityStore::maximumPageSize))};
}

struct PageKey {
  Date startedAt;
  std::size_t file = 0;  ///< Index into the listing, which is in ascending name order.
};

// Every file is read and decoded, so the first broken one fails the page, but only its start is
// kept: the page itself is read again once it is known.
std::vector<PageKey> pageKeysNewestFirst(const ActivitySegmentFolder& listing) {
  std::vector<PageKey> keys;
  keys.reserve(listing.files.size());
  for (std::size_t index = 0; index < listing.files.size(); ++index) {
    keys.push_back({.startedAt = readListedSegment(listing.files[index]).startedAt, .file = index});
  }
  // Equal starts keep the ascending name order of the listing.
  std::sort(keys.begin(), keys.end(), [](const PageKey& a, const PageKey& b) {
    if (a.startedAt != b.startedAt) return b.startedAt < a.startedAt;
    return a.file < b.file;
  });
  return keys;
}

// --- Retention ---

void pruneFile(const ActivitySegmentFile& file, Date now) {
  ActivityStoreFiles::requireUnsharedItem(file.type, file.linkCount);
  ActivitySegment segment = readListedSegment(file);
  switch (ActivityStoreRetention::apply(segment, now)) {
    case ActivityStoreRetention::Outcome::unchanged:
      return;
    case ActivityStoreRetention::Outcome::expired:
      std::filesystem::remove(file.path);
      return;
    case ActivityStoreRetention::Outcome::changed:
      // The name it was read from, whatever its case: a second file under the canonical name
      // would leave the raw content behind in the first.
      ActivityStoreFiles::replaceTestedFile(file.path, TessarynJSON::encode(segment));
      return;
  }
}

}  // namespace

ActivityStore::ActivityStore(std::filesystem::path root, std::int64_t maximumBytes)
    : root_(std::move(root)), maximumBytes_(maximumBytes) {}

std::filesystem::path ActivityStore::segmentsFolder() const { return root_ / segmentsFolderName; }

std::filesystem::path ActivityStore::preferencesFile() const { return root_ / preferencesFileName; }

ActivityPreferences ActivityStore::loadPreferences() const {
  const auto file = preferencesFile();
  checkPath(file);
  if (!ActivityStoreFiles::hasItemAt(file)) return {};
  return TessarynJSON::decode<ActivityPreferences>(ActivityStoreFiles::readTestedFile(file));
}

void ActivityStore::savePreferences(const ActivityPreferences& preferences) const {
  const std::string bytes = TessarynJSON::encode(preferences);
  if (std::cmp_greater(bytes.size(), maximumRecordBytes)) {
    throw TessarynError::configuration("Activity record is too large.");
  }
  writeAtomically(bytes, preferencesFile());
}

void ActivityStore::saveSegment(const ActivitySegment& segment) const {
  ActivityRecordValidation::validate(segment);
  const std::string bytes = TessarynJSON::encode(segment);
  ActivityRecordValidation::validateEncodedBytes(static_cast<std::int64_t>(bytes.size()));

  const auto folder = segmentsFolder();
  const ActivitySegmentFolder listing = testedListing(folder);
  const ActivitySegmentFile* existing = listing.fileOf(segment.id);
  if (!existing) requireRoomForNewSegment(listing);
  requireBudget(listing, existing, bytes.size(), maximumBytes_);
  // The listing has tested the folders above the file and the file itself.
  ActivityStoreFiles::replaceTestedFile(existing ? existing->path : folder / segmentFileName(segment.id), bytes);
}

std::vector<std::filesystem::path> ActivityStore::segmentFiles() const {
  const ActivitySegmentFolder listing = testedListing(segmentsFolder());
  std::vector<std::filesystem::path> paths;
  paths.reserve(listing.files.size());
  for (const auto& file : listing.files) paths.push_back(file.path);
  return paths;
}

std::int64_t ActivityStore::totalBytes() const { return testedListing(segmentsFolder()).totalBytes(); }

std::vector<ActivitySegment> ActivityStore::page(std::int64_t offset, std::int64_t limit) const {
  const ActivitySegmentFolder listing = testedListing(segmentsFolder());
  const std::vector<PageKey> keys = pageKeysNewestFirst(listing);
  const PageWindow window = pageWindow(offset, limit);
  std::vector<ActivitySegment> segments;
  for (std::size_t rank = window.first; rank < keys.size() && segments.size() < window.count; ++rank) {
    segments.push_back(readListedSegment(listing.files[keys[rank].file]));
  }
  return segments;
}

ActivitySegment ActivityStore::loadSegment(const Uuid& id) const {
  const auto folder = segmentsFolder();
  auto path = folder / segmentFileName(id);
  if (!ActivityStoreFiles::hasItemAt(path)) {
    checkPath(folder);
    const auto listing = ActivitySegmentFolder::read(folder, EntryLimit::ignored);
    if (const auto* other = listing.fileOf(id)) path = other->path;
  }
  return decodeSegment(readRecord(path));
}

void ActivityStore::prune(Date now) const {
  const auto folder = segmentsFolder();
  checkPath(folder);
  const ActivitySegmentFolder listing = ActivitySegmentFolder::read(folder, EntryLimit::ignored);
  std::exception_ptr firstFailure;
  for (const auto& file : listing.files) {
    try {
      pruneFile(file, now);
    } catch (...) {
      if (!firstFailure) firstFailure = std::current_exception();
    }
  }
  if (firstFailure) std::rethrow_exception(firstFailure);
}

}  // namespace tessaryn
