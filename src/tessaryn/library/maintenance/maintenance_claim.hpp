#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "tessaryn/foundation/os/claim_folder.hpp"

namespace tessaryn {

/// The folder in the library root whose existence claims storage maintenance.
inline constexpr std::string_view maintenanceClaimName = "storage-cleanup.lock";

/// Claims storage maintenance of the library at `root` for a run of `kind` (its journal kind), or
/// gives nothing while another run holds the claim. It is taken before the collection lease and given
/// up after it; a claim that a killed run left behind is taken over (`ClaimFolder`). File system
/// errors other than the claim being held are thrown.
std::optional<ClaimFolder> claimStorageMaintenance(const std::filesystem::path& root, std::string_view kind);

}  // namespace tessaryn
