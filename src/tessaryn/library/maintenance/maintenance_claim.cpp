#include "tessaryn/library/maintenance/maintenance_claim.hpp"

#include "tessaryn/foundation/os/entry_lookup.hpp"

namespace tessaryn {

namespace fs = std::filesystem;

std::optional<MaintenanceClaim> MaintenanceClaim::take(const fs::path& root, std::string_view kind) {
  auto folder = ClaimFolder::tryTake(root / maintenanceClaimName, kind);
  if (!folder) return std::nullopt;
  return MaintenanceClaim(std::move(*folder));
}

MaintenanceClaim::MaintenanceClaim(ClaimFolder folder) : folder_(std::move(folder)) {}

void recoverAbandonedClaim(const fs::path& root) {
  if (!entryIsPresent(root / maintenanceClaimName)) return;
  const auto recovered = MaintenanceClaim::take(root, "recovery");
}

std::optional<MaintenanceClaim> claimStorageMaintenance(const fs::path& root, std::string_view kind) {
  return MaintenanceClaim::take(root, kind);
}

}  // namespace tessaryn
