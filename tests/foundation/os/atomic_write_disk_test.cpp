#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/disk/disk_fault_walk.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::DiskCall;
using testing::DiskFault;
using testing::FailingDisk;
using testing::readFixtureFile;
using testing::TemporaryFolder;

int errorOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const fs::filesystem_error& error) {
    return error.code().value();
  }
  return 0;
}

TEST(FailingDisk, FailsTheArmedCallInsideItsFolderOnceAndPassesEveryOther) {
  const TemporaryFolder inside("inside");
  const TemporaryFolder outside("outside");
  FailingDisk disk(inside.path());
  const auto counts = disk.count([&] {
    writeFileAtomically(inside / "watched", "1");
    writeFileAtomically(outside / "elsewhere", "1");
  });
  EXPECT_EQ(counts[DiskCall::write], 1);
  EXPECT_EQ(counts[DiskCall::sync], 2);
  EXPECT_EQ(counts[DiskCall::rename], 1);
  EXPECT_EQ(counts[DiskCall::create], 1);
  EXPECT_EQ(counts[DiskCall::link], 0);

  disk.arm({.call = DiskCall::write, .ordinal = 1, .error = ENOSPC});
  EXPECT_NO_THROW(writeFileAtomically(outside / "elsewhere", "2"));
  EXPECT_FALSE(disk.hasFailed());
  EXPECT_EQ(errorOf([&] { writeFileAtomically(inside / "watched", "2"); }), ENOSPC);
  EXPECT_TRUE(disk.hasFailed());
  EXPECT_NO_THROW(writeFileAtomically(inside / "watched", "3")) << "a fault fires once";
  EXPECT_EQ(readFixtureFile(inside / "watched"), "3");
  EXPECT_EQ(readFixtureFile(outside / "elsewhere"), "2");
}

// Writers on several threads share one count, and the armed call fails on exactly one of them.
TEST(FailingDisk, FailsOneCallWhicheverThreadMakesIt) {
  constexpr int writers = 4;
  constexpr int filesEach = 25;
  const TemporaryFolder folder("threads");
  FailingDisk disk(folder.path());
  disk.arm({.call = DiskCall::rename, .ordinal = 37, .error = EIO});
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  threads.reserve(writers);
  for (int writer = 0; writer < writers; ++writer) {
    threads.emplace_back([&, writer] {
      for (int file = 0; file < filesEach; ++file) {
        const auto name = folder / (std::to_string(writer) + "-" + std::to_string(file));
        if (errorOf([&] { writeFileAtomically(name, "bytes"); }) == EIO) ++failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(disk.hasFailed());
  EXPECT_EQ(failures.load(), 1);
  EXPECT_EQ(testing::temporaryFilesBelow(folder.path()).size(), 0U);
}

// Every call of a replace fails in turn with the file system's own error, and the file is always
// one of its two versions.
TEST(FailingDisk, AnAtomicReplaceReportsEachFailedCallAndKeepsOneWholeVersion) {
  const auto file = [](const fs::path& folder) { return folder / "settings.json"; };
  const auto counts = testing::walkEveryDiskFault({
      .prepare = [&](const fs::path& folder) { writeFileAtomically(file(folder), "earlier"); },
      .run =
          [&](const fs::path& folder) {
            try {
              writeFileAtomically(file(folder), "the new, longer version");
            } catch (const fs::filesystem_error& error) {
              EXPECT_TRUE(error.code().value() == ENOSPC || error.code().value() == EIO) << error.what();
              throw;
            }
          },
      .expectEarlierOrNew =
          [&](const fs::path& folder) {
            const std::string found = readFixtureFile(file(folder));
            EXPECT_TRUE(found == "earlier" || found == "the new, longer version") << found;
          },
      .expectNew = [&](const fs::path& folder) { EXPECT_EQ(readFixtureFile(file(folder)), "the new, longer version"); },
      .beforeRetry = {},
  });
  EXPECT_EQ(testing::faultsWithin(counts).size(), 10U) << "write, two syncs, rename and create, with two errors";
}

}  // namespace
}  // namespace tessaryn
