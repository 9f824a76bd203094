#include "tessaryn/library/maintenance/cleanup_journal.hpp"

#include <sys/types.h>

#include <string>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/os/exclusive_create.hpp"
#include "tessaryn/foundation/os/path_components.hpp"

namespace tessaryn {

namespace {

constexpr mode_t journalMode = 0600;

std::string createdAtText(const Clock& clock) {
  const auto text = iso8601SecondsText(clock.now());
  if (!text) throw TessarynError::configuration("The clock gives a date that a journal cannot record.");
  return *text;
}

}  // namespace

CleanupJournal::CleanupJournal(const std::filesystem::path& path, std::string_view kind, const Clock& clock)
    : file_(createFileExclusively(path, journalMode)), path_(path) {
  syncFolder(folderOf(path_));
  append({{"createdAt", createdAtText(clock)}, {"event", "begin"}, {"kind", std::string(kind)}});
}

void CleanupJournal::append(const Record& record) {
  std::string line = json::encode(json::Value(record));
  line.push_back('\n');
  writeAll(file_, line, path_);
  syncFile(file_, path_);
}

}  // namespace tessaryn
