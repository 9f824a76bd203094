#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "tessaryn/foundation/os/claim_folder.hpp"

namespace tessaryn {

/// The folder in the library root whose existence claims storage maintenance.
inline constexpr std::string_view maintenanceClaimName = "storage-cleanup.lock";

/// The claim of storage maintenance over one library, held by one run. It is taken before the
/// collection lease and given up after it; a claim that a killed run left behind is taken over
/// (`ClaimFolder`). Items go to the Trash from their own place, so a killed run leaves none hidden.
class MaintenanceClaim {
 public:
  /// Claims storage maintenance of the library at `root` for a run of `kind` (its journal kind), or
  /// gives nothing while another run holds the claim. File system errors other than the claim being
  /// held are thrown.
  static std::optional<MaintenanceClaim> take(const std::filesystem::path& root, std::string_view kind);

 private:
  explicit MaintenanceClaim(ClaimFolder folder);

  ClaimFolder folder_;
};

/// When a claim is in place whose run was killed, takes it over and gives it up at once, so that
/// the folder it left goes; a claim that a live run holds is left alone, and without a claim nothing
/// is written. Reviews call it first.
void recoverAbandonedClaim(const std::filesystem::path& root);

/// `MaintenanceClaim::take`.
std::optional<MaintenanceClaim> claimStorageMaintenance(const std::filesystem::path& root, std::string_view kind);

}  // namespace tessaryn
