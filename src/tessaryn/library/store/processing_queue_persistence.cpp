#include "tessaryn/library/store/processing_queue_persistence.hpp"

#include <algorithm>
#include <string>
#include <system_error>

#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"
#include "tessaryn/foundation/os/path_components.hpp"
#include "tessaryn/foundation/os/private_folders.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view failuresFolderName = "processing-failures";
constexpr std::string_view checkpointsFolderName = "processing-checkpoints";
// A pending list of a million recordings is about 44 MB; anything larger is not ours.
constexpr std::size_t maximumPendingListBytes = std::size_t{64} * 1024 * 1024;
constexpr std::size_t maximumFailureRecordBytes = std::size_t{1024} * 1024;

bool isHidden(const fs::path& entry) { return entry.filename().string().starts_with('.'); }

// The id that a failure record's file name gives, when it is "<UUID>.json".
std::optional<Uuid> idOfFailureRecord(const fs::path& entry) {
  if (isHidden(entry) || entry.extension() != ".json") return std::nullopt;
  return Uuid::parse(entry.stem().string());
}

std::optional<SavedProcessingFailure> readFailureRecordQuietly(const fs::path& file) {
  try {
    return TessarynJSON::decode<SavedProcessingFailure>(readRegularFile(file, maximumFailureRecordBytes));
  } catch (...) {
    return std::nullopt;
  }
}

// The entries of a folder in listing order; an empty list when it cannot be listed.
std::vector<fs::path> listedEntries(const fs::path& folder) {
  std::vector<fs::path> entries;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    entries.push_back(entry->path());
  }
  return entries;
}

}  // namespace

ProcessingQueuePersistence ProcessingQueuePersistence::inDirectory(const fs::path& folder) {
  return ProcessingQueuePersistence(folder / fileName);
}

std::mutex& ProcessingQueuePersistence::fileLock() {
  static std::mutex lock;
  return lock;
}

fs::path ProcessingQueuePersistence::failuresDirectory() const { return folderOf(url_) / failuresFolderName; }

fs::path ProcessingQueuePersistence::failureURL(const Uuid& id) const {
  return failuresDirectory() / (id.text() + ".json");
}

fs::path ProcessingQueuePersistence::checkpointURL(const Uuid& id) const {
  return folderOf(url_) / checkpointsFolderName / id.text();
}

std::vector<Uuid> ProcessingQueuePersistence::pendingIDsWithoutFailure() const {
  const std::scoped_lock lock(fileLock());
  std::vector<Uuid> ids = pendingIDs();
  std::erase_if(ids, [&](const Uuid& id) { return hasFailureRecord(id); });
  return ids;
}

void ProcessingQueuePersistence::discardFailure(const Uuid& id) const {
  const std::scoped_lock lock(fileLock());
  if (!hasFailureRecord(id)) return;
  remove(id);
  deleteFailureRecord(id);
  std::error_code ignored;
  fs::remove_all(checkpointURL(id), ignored);
}

std::vector<std::pair<Uuid, SavedProcessingFailure>> ProcessingQueuePersistence::loadFailures() const {
  const std::scoped_lock lock(fileLock());
  std::vector<std::pair<Uuid, SavedProcessingFailure>> failures;
  for (const fs::path& entry : listedEntries(failuresDirectory())) {
    const auto id = idOfFailureRecord(entry);
    if (!id) continue;
    if (const auto record = readFailureRecordQuietly(entry)) failures.emplace_back(*id, *record);
  }
  std::ranges::stable_sort(failures,
                           [](const auto& a, const auto& b) { return a.second.updatedAt < b.second.updatedAt; });
  return failures;
}

void ProcessingQueuePersistence::saveFailure(const SavedProcessingFailure& record, const Uuid& id) const {
  const std::scoped_lock lock(fileLock());
  createPrivateFolders(failuresDirectory());
  writeFileAtomically(failureURL(id), TessarynJSON::encode(record));
  // The record is what counts: a job with a record is not picked up again even while pending.
  removeQuietly(id);
}

bool ProcessingQueuePersistence::requeue(const Uuid& id, const std::optional<Uuid>& expectedFailureID) const {
  const std::scoped_lock lock(fileLock());
  const bool hasRecord = hasFailureRecord(id);
  if (expectedFailureID) {
    if (!hasRecord) return false;
    const auto record =
        TessarynJSON::decode<SavedProcessingFailure>(readRegularFile(failureURL(id), maximumFailureRecordBytes));
    if (record.failure.id != *expectedFailureID) return false;
  }
  enqueue(id);
  if (hasRecord) deleteFailureRecord(id);
  return true;
}

void ProcessingQueuePersistence::enqueueWithLock(const Uuid& id) const {
  const std::scoped_lock lock(fileLock());
  enqueue(id);
}

void ProcessingQueuePersistence::removeWithLock(const Uuid& id) const {
  const std::scoped_lock lock(fileLock());
  remove(id);
}

void ProcessingQueuePersistence::savePendingIDs(const std::vector<Uuid>& ids) const {
  const std::scoped_lock lock(fileLock());
  writePendingIDs(ids);
}

std::vector<Uuid> ProcessingQueuePersistence::pendingIDs() const {
  // A list that cannot be looked for may name every recording waiting: the next enqueue must not
  // write a list of one over it.
  if (!entryIsPresent(url_)) return {};
  std::vector<std::string> texts;
  try {
    texts = TessarynJSON::decode<std::vector<std::string>>(readRegularFile(url_, maximumPendingListBytes));
  } catch (...) {
    return {};
  }
  std::vector<Uuid> ids;
  ids.reserve(texts.size());
  for (const std::string& text : texts) {
    if (const auto id = Uuid::parse(text)) ids.push_back(*id);
  }
  return ids;
}

void ProcessingQueuePersistence::writePendingIDs(const std::vector<Uuid>& ids) const {
  fs::create_directories(folderOf(url_));
  writeFileAtomically(url_, TessarynJSON::encode(ids));
}

void ProcessingQueuePersistence::enqueue(const Uuid& id) const {
  std::vector<Uuid> ids = pendingIDs();
  if (std::ranges::find(ids, id) != ids.end()) return;
  ids.push_back(id);
  writePendingIDs(ids);
}

void ProcessingQueuePersistence::remove(const Uuid& id) const {
  std::vector<Uuid> ids = pendingIDs();
  if (std::erase(ids, id) == 0) return;
  writePendingIDs(ids);
}

bool ProcessingQueuePersistence::removeQuietly(const Uuid& id) const {
  try {
    remove(id);
    return true;
  } catch (...) {
    return false;
  }
}

bool ProcessingQueuePersistence::hasFailureRecord(const Uuid& id) const { return entryIsPresent(failureURL(id)); }

void ProcessingQueuePersistence::deleteFailureRecord(const Uuid& id) const { fs::remove(failureURL(id)); }

}  // namespace tessaryn
