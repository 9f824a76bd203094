#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/store/processing_failure.hpp"

namespace tessaryn {

/// The processing queue's files, which let its work survive a restart. Beside the pending list
/// `url` ("processing.json": a JSON array of upper-case UUID texts in queue order) lie the folder
/// "processing-failures" (0700) of failure records <UUID>.json, and the folder
/// "processing-checkpoints" of empty markers <UUID> for recordings whose processing stage is done
/// but whose export is still due. docs/formats/queue-files.md describes them. Every file is
/// written atomically with `TessarynJSON`; nothing is kept in memory, every read goes to the files.
///
/// Locking: every read and write of the pending list and the failure records happens under
/// `fileLock()`, one mutex for the whole process shared by every instance whatever its `url`. It is
/// not re-entrant and not seen by other processes. The operations in the first group below take it
/// themselves and must never be called while holding it; those in the second group expect the
/// caller to hold it. Lock order: the queue's own lock, then this one, never the reverse.
class ProcessingQueuePersistence {
 public:
  static constexpr std::string_view fileName = "processing.json";

  /// The pending list at exactly `url`.
  explicit ProcessingQueuePersistence(std::filesystem::path url) : url_(std::move(url)) {}
  /// The pending list "processing.json" in `folder`.
  static ProcessingQueuePersistence inDirectory(const std::filesystem::path& folder);

  static std::mutex& fileLock();

  const std::filesystem::path& url() const { return url_; }
  std::filesystem::path failuresDirectory() const;
  std::filesystem::path failureURL(const Uuid& id) const;
  /// processing-checkpoints/<UUID> beside the pending list. Writing and testing the marker belong
  /// to the queue, which does so without `fileLock()`.
  std::filesystem::path checkpointURL(const Uuid& id) const;

  // Each of these takes `fileLock()` for the length of its file work.

  /// The pending list without the ids that have a failure record.
  std::vector<Uuid> pendingIDsWithoutFailure() const;
  /// When the id has a failure record: takes it off the pending list, deletes the record, then
  /// deletes its checkpoint marker (ignoring a failure of that last step). Without a record nothing
  /// changes, even when the id is pending. A failure of the first two steps is thrown and the later
  /// steps are skipped.
  void discardFailure(const Uuid& id) const;
  /// Every readable failure record, oldest `updatedAt` first; equal times keep the folder's listing
  /// order. Hidden files, names that are not "<UUID>.json" and records that do not read are left out.
  /// Never fails.
  std::vector<std::pair<Uuid, SavedProcessingFailure>> loadFailures() const;
  /// Writes the id's failure record, then takes the id off the pending list (ignoring a failure of
  /// that). When the record cannot be written the pending list is left as it was.
  void saveFailure(const SavedProcessingFailure& record, const Uuid& id) const;
  /// Puts the id back on the pending list and deletes its failure record. With `expectedFailureID`,
  /// only when a record exists and names that failure: otherwise false and nothing changes. A record
  /// that cannot be read or decoded is thrown.
  bool requeue(const Uuid& id, const std::optional<Uuid>& expectedFailureID) const;
  void enqueueWithLock(const Uuid& id) const;
  void removeWithLock(const Uuid& id) const;
  void savePendingIDs(const std::vector<Uuid>& ids) const;

  // Each of these expects the caller to hold `fileLock()`.

  /// The pending list as written, repeats included. A missing, unreadable or malformed file (not a
  /// JSON array of strings) reads as empty; texts that are not UUIDs are skipped. Never fails.
  std::vector<Uuid> pendingIDs() const;
  /// Creates the folder of `url` when missing and replaces the pending list; every failure is thrown.
  void writePendingIDs(const std::vector<Uuid>& ids) const;
  /// Appends the id when it is not on the list; otherwise writes nothing.
  void enqueue(const Uuid& id) const;
  /// Drops every occurrence of the id; writes nothing when it is not on the list.
  void remove(const Uuid& id) const;

 private:
  /// `remove`, saying whether it worked instead of throwing.
  bool removeQuietly(const Uuid& id) const;
  bool hasFailureRecord(const Uuid& id) const;
  void deleteFailureRecord(const Uuid& id) const;

  std::filesystem::path url_;
};

}  // namespace tessaryn
