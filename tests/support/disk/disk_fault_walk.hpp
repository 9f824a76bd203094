#pragma once

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <vector>

#include "support/disk/failing_disk.hpp"

namespace tessaryn::testing {

/// One operation that writes below a folder, as `walkEveryDiskFault` drives it. Each function is
/// given the folder of the case at hand, fresh for every case, and reports through gtest.
struct DiskScenario {
  /// Puts the earlier form in place (nothing at all, for an operation that creates).
  std::function<void(const std::filesystem::path& folder)> prepare;
  /// The operation under test, which throws when it fails.
  std::function<void(const std::filesystem::path& folder)> run;
  /// After a failed run: every file the operation manages reads whole and decodes to exactly its
  /// earlier or its new form, and the listings show nothing else.
  std::function<void(const std::filesystem::path& folder)> expectEarlierOrNew;
  /// After a successful run: the new form, as the listings show it too.
  std::function<void(const std::filesystem::path& folder)> expectNew;
  /// Between a failed run and its retry, when the operation needs something first (a cleanup, a
  /// new review); left empty when the retry is the run again.
  std::function<void(const std::filesystem::path& folder)> beforeRetry;
};

/// The errors every fault is tried with: a full disk and an I/O error.
inline constexpr std::array<int, 2> diskErrors{ENOSPC, EIO};

/// Every fault that a clean run with `counts` can meet: each kind, each call of it, each error.
std::vector<DiskFault> faultsWithin(const DiskCallCounts& counts);

/// Counts one clean run of the scenario, then walks every fault within it. Each case prepares a
/// fresh folder, arms the fault and runs the operation, which must throw, with the fault fired;
/// then the files must be in their earlier or new form, with no temporary file (a name ending in
/// ".tmp") left anywhere below the folder; then, disarmed, a retry must succeed and leave the new
/// form. Returns the clean run's counts, for the caller to check that the calls it expects were
/// walked.
DiskCallCounts walkEveryDiskFault(const DiskScenario& scenario);

/// The files below `folder` whose names end in ".tmp", for the check above.
std::vector<std::filesystem::path> temporaryFilesBelow(const std::filesystem::path& folder);

}  // namespace tessaryn::testing
