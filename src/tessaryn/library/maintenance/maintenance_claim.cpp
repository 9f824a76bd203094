#include "tessaryn/library/maintenance/maintenance_claim.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"
#include "tessaryn/foundation/os/move_without_replacing.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view stagedRecordName = "staged.json";
constexpr std::size_t maximumRecordBytes = 65536;

std::optional<std::string> textAt(const json::Value& record, std::string_view key) {
  const json::Value* value = record.find(key);
  if (!value || !value->isString() || value->asString().empty()) return std::nullopt;
  return value->asString();
}

// What a killed run left staged goes back to its name; when that fails (the name was taken, the
// record does not read) the item stays whole where the record and the journal say it is.
void putBackLeftOverItem(const fs::path& record) {
  try {
    const json::Value left = json::parse(readRegularFile(record, maximumRecordBytes, LinkPolicy::refuse));
    const auto item = textAt(left, "item");
    const auto staged = textAt(left, "stagedAs");
    if (item && staged) {
      struct stat status{};
      if (::lstat(staged->c_str(), &status) == 0) moveWithoutReplacing(*staged, *item);
      ::rmdir(fs::path(*staged).parent_path().c_str());
    }
  } catch (const std::exception&) {
    // Nothing is put back: the item stays whole where the record and the journal say it is.
    ::unlink(record.c_str());
    return;
  }
  ::unlink(record.c_str());
}

}  // namespace

std::optional<MaintenanceClaim> MaintenanceClaim::take(const fs::path& root, std::string_view kind) {
  auto folder = ClaimFolder::tryTake(root / maintenanceClaimName, kind);
  if (!folder) return std::nullopt;
  const fs::path record = root / maintenanceClaimName / stagedRecordName;
  struct stat status{};
  if (::lstat(record.c_str(), &status) == 0) putBackLeftOverItem(record);
  return MaintenanceClaim(std::move(*folder), record);
}

MaintenanceClaim::MaintenanceClaim(ClaimFolder folder, fs::path record)
    : folder_(std::move(folder)), record_(std::move(record)) {}

MaintenanceClaim::StagedItem::StagedItem(const MaintenanceClaim& claim, const fs::path& item)
    : record_{claim.record_}, entry_(item) {
  json::Value record = json::Value::Object{};
  record["item"] = item.string();
  record["stagedAs"] = entry_.path().string();
  writeFileAtomically(record_.path, json::encode(record));
}

MaintenanceClaim::StagedItem::Record::~Record() { ::unlink(path.c_str()); }

void recoverAbandonedClaim(const fs::path& root) {
  if (!entryIsPresent(root / maintenanceClaimName)) return;
  const auto recovered = MaintenanceClaim::take(root, "recovery");
}

std::optional<MaintenanceClaim> claimStorageMaintenance(const fs::path& root, std::string_view kind) {
  return MaintenanceClaim::take(root, kind);
}

}  // namespace tessaryn
