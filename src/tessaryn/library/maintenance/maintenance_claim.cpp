#include "tessaryn/library/maintenance/maintenance_claim.hpp"

namespace tessaryn {

std::optional<ClaimFolder> claimStorageMaintenance(const std::filesystem::path& root, std::string_view kind) {
  return ClaimFolder::tryTake(root / maintenanceClaimName, kind);
}

}  // namespace tessaryn
