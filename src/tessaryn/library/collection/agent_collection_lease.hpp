#pragma once

#include <exception>
#include <filesystem>
#include <string>

#include "tessaryn/foundation/os/file_descriptor.hpp"

namespace tessaryn {

/// Why the collection lease was not taken.
class AgentCollectionLockError : public std::exception {
 public:
  enum class Kind { busy, legacy, unavailable };

  explicit AgentCollectionLockError(Kind kind);
  Kind kind() const { return kind_; }
  /// "Collection or library maintenance is already running.", "A legacy collection lock is
  /// present. Clear it only after verifying that its owner has stopped." or "The collection lock
  /// could not be opened safely."
  const char* what() const noexcept override;

  bool operator==(const AgentCollectionLockError& other) const { return kind_ == other.kind_; }

 private:
  Kind kind_;
};

/// Exclusive use of the store's "agent-imports" folder by one holder in any process: the
/// collection run, the metadata refresh, and the maintenance of originals and of the library. It
/// never waits; a second taker fails at once with `busy`.
///
/// The lease is an exclusive flock(2) on ".collection-gate" (an empty file, 0600, never removed),
/// which the system drops when the holder's process ends, and the owner record "collect.lock",
/// created beside it only where no file of that name exists and removed on release. A record that
/// an ended holder left behind is cleared by the next taker; so is the record of an older collector
/// ("tessaryn-collection-v1 node <pid>") whose process is gone, while a live one keeps the lease
/// busy. An older directory lock is `legacy`; anything unexpected is `unavailable`.
class AgentCollectionLease {
 public:
  /// Creates the folder (and missing parents, mode 0700) when needed. Throws
  /// `AgentCollectionLockError`, or the file system's error when the folder or the record cannot be
  /// written; nothing but the gate file is left behind by a failure.
  static AgentCollectionLease acquire(const std::filesystem::path& folder);

  /// Removes "collect.lock", then closes the gate, which drops the lock. Never fails.
  ~AgentCollectionLease();
  AgentCollectionLease(AgentCollectionLease&& other) noexcept = default;
  AgentCollectionLease& operator=(AgentCollectionLease&&) = delete;
  AgentCollectionLease(const AgentCollectionLease&) = delete;
  AgentCollectionLease& operator=(const AgentCollectionLease&) = delete;

  /// The owner record this implementation writes.
  static const std::string& ownerRecord();

 private:
  AgentCollectionLease(FileDescriptor gate, std::filesystem::path marker);

  FileDescriptor gate_;
  std::filesystem::path marker_;
};

}  // namespace tessaryn
