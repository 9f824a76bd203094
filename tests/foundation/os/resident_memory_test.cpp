#include "tessaryn/foundation/os/resident_memory.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>

#include "support/present.hpp"

namespace tessaryn {
namespace {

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
