#pragma once

#include <filesystem>
#include <string_view>

#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"

namespace tessaryn {

// The journal of one maintenance run that moves, shares, compresses or retires library files: one
// compact JSON object to a line, keys sorted, each line synced to disk before the step that follows
// it. The system never reads a journal back; it is there for people and support. An item with a
// "started" line and no "complete" line was interrupted; a "complete" line is written only once its
// step has taken effect. docs/formats/cleanup-journal.md lists the lines each run writes.

/// The folders directly under the library root that hold journals.
inline constexpr std::string_view cleanupHistoryFolderName = "cleanup-history";
inline constexpr std::string_view canonicalCompressionFolderName = "canonical-compression";

class CleanupJournal {
 public:
  /// One line of the journal: strings, integers and flags under their keys.
  using Record = json::Value::Object;

  /// Creates the journal at `path` with mode 0600, whatever the file-creation mask, and writes the
  /// begin line {"createdAt","event":"begin","kind"} with the clock's time in whole seconds. Fails
  /// with the file system's error (`std::errc::file_exists`) when anything is already at `path`,
  /// which stays untouched; the folder must exist. A file created before a later failure stays.
  CleanupJournal(const std::filesystem::path& path, std::string_view kind, const Clock& clock = systemClock());

  CleanupJournal(CleanupJournal&&) noexcept = default;
  CleanupJournal& operator=(CleanupJournal&&) noexcept = default;

  /// Writes `record` as one line and syncs it to disk before returning. Throws the file system's
  /// error when the write or the sync fails; the caller stops its run at that step.
  void append(const Record& record);

 private:
  FileDescriptor file_;
  std::filesystem::path path_;
};

}  // namespace tessaryn
