#include "tessaryn/foundation/os/resident_memory.hpp"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/present.hpp"

extern char** environ;

namespace tessaryn {
namespace {

constexpr std::int64_t mebibyte = std::int64_t{1024} * 1024;

// Touches `bytes` of memory and gives it back, leaving them in the peak.
void touchAndGiveBack(std::size_t bytes) {
  const auto block = std::make_unique<char[]>(bytes);
  volatile char* pages = block.get();
  for (std::size_t at = 0; at < bytes; at += 4096) pages[at] = 1;
}

TEST(ResidentMemory, GrowsWhenMemoryIsTouched) {
  const std::int64_t before = testing::present(residentMemoryBytes());
  EXPECT_GT(before, 0);

  constexpr std::size_t touched = std::size_t{64} * 1024 * 1024;
  const auto block = std::make_unique<char[]>(touched);
  std::memset(block.get(), 1, touched);
  const std::int64_t after = testing::present(residentMemoryBytes());
  // Pages written are resident; the kernel may have let others go meanwhile.
  EXPECT_GE(after - before, static_cast<std::int64_t>(touched / 2));
  EXPECT_EQ(block[touched - 1], 1);
}

// Memory taken and given back between two samples stays in the peak until the peak is restarted.
TEST(ResidentPeak, HoldsMemoryGivenBackUntilRestarted) {
  ASSERT_TRUE(restartResidentPeak());
  const std::int64_t before = testing::present(residentPeakBytes());
  constexpr std::size_t touched = std::size_t{64} * 1024 * 1024;
  {
    const auto block = std::make_unique<char[]>(touched);
    std::memset(block.get(), 1, touched);
    EXPECT_EQ(block[touched / 2], 1);
  }
  const std::int64_t now = testing::present(residentMemoryBytes());
  const std::int64_t peak = testing::present(residentPeakBytes());
  EXPECT_GE(peak - before, static_cast<std::int64_t>(touched / 2));
  EXPECT_GE(peak, now);

  ASSERT_TRUE(restartResidentPeak());
  const std::int64_t restarted = testing::present(residentPeakBytes());
  EXPECT_LT(restarted, peak - static_cast<std::int64_t>(touched / 2));
}

// The part of the next test that runs in the program its parent started: the kernel hands such a
// program its parent's peak in getrusage, which no restart lowers.
constexpr const char* parentPeakVariable = "TESSARYN_TEST_PARENT_PEAK_MIB";

TEST(ResidentPeak, StartedByTheNextTest) {
  const char* parentPeak = std::getenv(parentPeakVariable);
  if (parentPeak == nullptr) GTEST_SKIP() << "Runs only as the program that the next test starts.";
  const std::int64_t inherited = std::atoll(parentPeak) * mebibyte;

  ASSERT_TRUE(restartResidentPeak());
  const std::int64_t restarted = testing::present(residentPeakBytes());
  EXPECT_LT(restarted, inherited / 2);
  // Below the parent's peak, and above it.
  touchAndGiveBack(static_cast<std::size_t>(inherited / 4));
  const std::int64_t belowTheParents = testing::present(residentPeakBytes());
  EXPECT_GE(belowTheParents - restarted, inherited / 8);
  EXPECT_LT(belowTheParents, inherited);
  touchAndGiveBack(static_cast<std::size_t>(inherited * 2));
  EXPECT_GE(testing::present(residentPeakBytes()) - restarted, inherited * 3 / 2);
}

// A program's peak is its own, even when the process that started it had held more.
TEST(ResidentPeak, IsThisProgramsOwnWhenItsParentHeldMore) {
  constexpr std::size_t parentMebibytes = 128;
  const auto block = std::make_unique<char[]>(parentMebibytes * mebibyte);
  std::memset(block.get(), 1, parentMebibytes * mebibyte);

  const std::string filter = "--gtest_filter=ResidentPeak.StartedByTheNextTest";
  const std::string variable = std::string(parentPeakVariable) + "=" + std::to_string(parentMebibytes);
  std::vector<char*> environment{const_cast<char*>(variable.c_str())};
  for (char** entry = environ; *entry != nullptr; ++entry) environment.push_back(*entry);
  environment.push_back(nullptr);
  char* arguments[] = {const_cast<char*>("resident_memory_child"), const_cast<char*>(filter.c_str()), nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, arguments, environment.data()), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(block[parentMebibytes * mebibyte - 1], 1);
}

// A child made by fork samples its own memory, not its parent's that it was forked with.
TEST(ResidentMemory, AForkedChildSamplesItsOwnMemory) {
  ASSERT_TRUE(residentMemoryBytes());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const auto before = residentMemoryBytes();
    constexpr std::size_t touched = std::size_t{64} * 1024 * 1024;
    const auto block = std::make_unique<char[]>(touched);
    // Written through a volatile pointer, so that the writes come before the sample that follows.
    volatile char* pages = block.get();
    for (std::size_t at = 0; at < touched; at += 4096) pages[at] = 1;
    const auto after = residentMemoryBytes();
    const bool grew = before && after && *after - *before >= static_cast<std::int64_t>(touched / 2);
    ::_exit(grew ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Sampling is done between every two steps of a walk, so a sample must leave no descriptor open.
TEST(ResidentMemory, SamplesLeaveNoDescriptorOpen) {
  const auto openDescriptors = [] {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
  };
  const auto before = openDescriptors();
  for (int sample = 0; sample < 1000; ++sample) {
    ASSERT_TRUE(residentMemoryBytes());
    ASSERT_TRUE(residentPeakBytes());
  }
  EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace tessaryn
