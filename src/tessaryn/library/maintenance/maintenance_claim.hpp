#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "tessaryn/foundation/os/claim_folder.hpp"
#include "tessaryn/foundation/os/staged_entry.hpp"

namespace tessaryn {

/// The folder in the library root whose existence claims storage maintenance.
inline constexpr std::string_view maintenanceClaimName = "storage-cleanup.lock";

/// The claim of storage maintenance over one library, held by one run. It is taken before the
/// collection lease and given up after it; a claim that a killed run left behind is taken over
/// (`ClaimFolder`).
///
/// While an item waits at its staged name for the Trash, the claim holds "staged.json",
/// {"item":P,"stagedAs":S} with both paths absolute. A run that takes the claim over puts such an
/// item back at its name first (never replacing anything there), so that a run killed in mid-move
/// leaves no item hidden at a name that no review looks at.
class MaintenanceClaim {
 public:
  /// Claims storage maintenance of the library at `root` for a run of `kind` (its journal kind), or
  /// gives nothing while another run holds the claim. File system errors other than the claim being
  /// held are thrown.
  static std::optional<MaintenanceClaim> take(const std::filesystem::path& root, std::string_view kind);

  /// An item on its way to the Trash: chosen a staged name for, and recorded in the claim until it
  /// has been handed on or has gone back to its name.
  class StagedItem {
   public:
    StagedItem(const MaintenanceClaim& claim, const std::filesystem::path& item);

    StagedEntry& entry() { return entry_; }

   private:
    // Removes the record when it ends.
    struct Record {
      std::filesystem::path path;
      ~Record();
    };

    Record record_;
    StagedEntry entry_;  ///< Ends first: it goes back to its name before the record goes.
  };

 private:
  explicit MaintenanceClaim(ClaimFolder folder, std::filesystem::path record);

  ClaimFolder folder_;
  std::filesystem::path record_;
};

/// When a claim is in place whose run was killed, takes it over and gives it up at once, which puts
/// back an item that the run left staged; a claim that a live run holds is left alone, and without a
/// claim nothing is written. Reviews call it first, so that they see the library whole.
void recoverAbandonedClaim(const std::filesystem::path& root);

/// `MaintenanceClaim::take`.
std::optional<MaintenanceClaim> claimStorageMaintenance(const std::filesystem::path& root, std::string_view kind);

}  // namespace tessaryn
