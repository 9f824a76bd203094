#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "tessaryn/foundation/os/file_descriptor.hpp"

namespace tessaryn {

/// A folder whose existence claims some work for one process at a time, such as storage
/// maintenance of a library, and which a run that was killed does not leave blocking for good.
///
/// The owner creates the folder (mode 0700), holds an exclusive flock(2) on the folder itself for as
/// long as it owns it, which the system drops when the process ends however it ends, and records
/// itself in "owner.json" inside: {"heldByLock":true,"kind":K,"pid":N}. A taker that finds the
/// folder and can lock it knows that its owner is gone and takes the claim over, writing its own
/// record. Older builds made the folder without locking it, and canonical compression recorded
/// {"kind":K,"pid":N}: such a record naming a live process still keeps the claim; a record naming
/// a gone process, an empty folder, or a record that cannot be read is left over and taken over.
class ClaimFolder {
 public:
  /// Claims the folder `path`; nothing when a live owner holds it, or something other than a
  /// folder stands at its name. Throws the file system's error when the folder cannot be created
  /// or opened for another reason (a full disk, an I/O error, a missing parent), or the record
  /// cannot be written; a claim that was made by this call is given up again before the throw.
  static std::optional<ClaimFolder> tryTake(const std::filesystem::path& path, std::string_view kind);

  /// Removes the owner record and the folder, then drops the lock. Never fails. A folder that still
  /// holds something else, left for the next owner, stays; that owner takes it over.
  ~ClaimFolder();
  ClaimFolder(ClaimFolder&& other) noexcept = default;
  ClaimFolder& operator=(ClaimFolder&&) = delete;
  ClaimFolder(const ClaimFolder&) = delete;
  ClaimFolder& operator=(const ClaimFolder&) = delete;

  /// The name of the owner record inside the folder.
  static constexpr std::string_view ownerRecordName = "owner.json";

 private:
  ClaimFolder(std::filesystem::path path, FileDescriptor folder);

  std::filesystem::path path_;
  FileDescriptor folder_;
};

}  // namespace tessaryn
