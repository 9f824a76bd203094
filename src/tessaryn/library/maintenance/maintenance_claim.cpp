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

struct LeftOverItem {
  fs::path item;
  fs::path stagedAs;
};

// A record that cannot be read stops the run, so that the item it names is never forgotten. One
// that reads but names no item was never completed: the record is written whole before the item
// moves, so its item was not staged yet.
std::optional<LeftOverItem> leftOverItemIn(const fs::path& record) {
  const std::string bytes = readRegularFile(record, maximumRecordBytes, LinkPolicy::refuse);
  json::Value left;
  try {
    left = json::parse(bytes);
  } catch (const json::DecodingError&) {
    return std::nullopt;
  }
  const auto item = textAt(left, "item");
  const auto staged = textAt(left, "stagedAs");
  if (!item || !staged) return std::nullopt;
  return LeftOverItem{*item, *staged};
}

// When the name was taken meanwhile, the item stays whole where the record and the journal say.
bool putBack(const LeftOverItem& left) {
  try {
    moveWithoutReplacing(left.stagedAs, left.item);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The staging folder goes too once it is empty: the run may have been killed before the item moved
// into it, or after the Trash took it.
void putBackLeftOverItem(const fs::path& record) {
  const auto left = leftOverItemIn(record);
  // A staged item that cannot be looked at fails the lookup, and its record stays for the next run.
  if (left && (!entryIsPresent(left->stagedAs) || putBack(*left))) ::rmdir(left->stagedAs.parent_path().c_str());
  ::unlink(record.c_str());
}

}  // namespace

std::optional<MaintenanceClaim> MaintenanceClaim::take(const fs::path& root, std::string_view kind) {
  auto folder = ClaimFolder::tryTake(root / maintenanceClaimName, kind);
  if (!folder) return std::nullopt;
  const fs::path record = root / maintenanceClaimName / stagedRecordName;
  if (entryIsPresent(record)) putBackLeftOverItem(record);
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
