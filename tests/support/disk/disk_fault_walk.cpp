#include "support/disk/disk_fault_walk.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "support/temporary_folder.hpp"

namespace tessaryn::testing {
namespace {

namespace fs = std::filesystem;

DiskCallCounts countCleanRun(const DiskScenario& scenario) {
  const TemporaryFolder folder("disk");
  scenario.prepare(folder.path());
  FailingDisk disk(folder.path());
  const DiskCallCounts counts = disk.count([&] { scenario.run(folder.path()); });
  scenario.expectNew(folder.path());
  return counts;
}

// Runs the operation with the fault armed; it must fail, and through the fault.
void expectReportedFailure(const DiskScenario& scenario, const fs::path& folder, FailingDisk& disk) {
  bool threw = false;
  try {
    scenario.run(folder);
  } catch (const std::exception&) {
    threw = true;
  }
  EXPECT_TRUE(disk.hasFailed()) << "the armed call never came";
  EXPECT_TRUE(threw) << "the operation reported success";
}

void expectNoTemporaries(const fs::path& folder) {
  for (const fs::path& file : temporaryFilesBelow(folder)) ADD_FAILURE() << "temporary left behind: " << file;
}

void walkOneFault(const DiskScenario& scenario, const DiskFault& fault) {
  SCOPED_TRACE(fault.description());
  const TemporaryFolder folder("disk");
  scenario.prepare(folder.path());
  FailingDisk disk(folder.path());
  disk.arm(fault);
  expectReportedFailure(scenario, folder.path(), disk);
  disk.disarm();
  scenario.expectEarlierOrNew(folder.path());
  expectNoTemporaries(folder.path());

  if (scenario.beforeRetry) scenario.beforeRetry(folder.path());
  EXPECT_NO_THROW(scenario.run(folder.path())) << "the retry failed";
  scenario.expectNew(folder.path());
  expectNoTemporaries(folder.path());
}

}  // namespace

std::vector<DiskFault> faultsWithin(const DiskCallCounts& counts) {
  std::vector<DiskFault> faults;
  for (const DiskCall call : everyDiskCall) {
    for (int ordinal = 1; ordinal <= counts[call]; ++ordinal) {
      for (const int error : diskErrors) faults.push_back({.call = call, .ordinal = ordinal, .error = error});
    }
  }
  return faults;
}

DiskCallCounts walkEveryDiskFault(const DiskScenario& scenario) {
  const DiskCallCounts counts = countCleanRun(scenario);
  for (const DiskFault& fault : faultsWithin(counts)) walkOneFault(scenario, fault);
  return counts;
}

std::vector<fs::path> temporaryFilesBelow(const fs::path& folder) {
  std::vector<fs::path> temporaries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().ends_with(".tmp")) temporaries.push_back(entry.path());
  }
  return temporaries;
}

}  // namespace tessaryn::testing
