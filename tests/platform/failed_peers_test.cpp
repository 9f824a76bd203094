// An application whose connection of its own failed is not tried again for a while, whether it
// comes back under the same process or another process gives the same address; what is remembered
// stays bounded however many fail.

#include "tessaryn/platform/desktop/linux/atspi/failed_peers.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tessaryn::testing {
namespace {

using desktop::atspi::FailedPeers;

constexpr double failedAt = 1000;

TEST(FailedPeers, RemembersTheProcessAndTheAddressForAWhile) {
  FailedPeers failed;
  failed.remember(42, "unix:path=/run/a", failedAt);
  struct Case {
    const char* what;
    std::uint32_t process;
    const char* address;
    double now;
    bool held;
  };
  const Case cases[] = {
      {"the same process and address", 42, "unix:path=/run/a", failedAt + 1, true},
      {"the same process, another address", 42, "unix:path=/run/b", failedAt + 1, true},
      {"another process, the same address", 43, "unix:path=/run/a", failedAt + 1, true},
      {"another process and address", 43, "unix:path=/run/b", failedAt + 1, false},
      {"just before it is forgotten", 42, "unix:path=/run/a", failedAt + FailedPeers::rememberedSeconds - 1, true},
      {"once it is forgotten", 42, "unix:path=/run/a", failedAt + FailedPeers::rememberedSeconds, false},
  };
  for (const auto& [what, process, address, now, held] : cases) {
    EXPECT_EQ(failed.holds(process, address, now), held) << what;
  }
}

TEST(FailedPeers, KeepsTheLatestFailuresOnly) {
  FailedPeers failed;
  const auto addressOf = [](std::uint32_t process) { return "unix:path=/run/" + std::to_string(process); };
  const auto count = static_cast<std::uint32_t>(FailedPeers::maximumRemembered) + 1;
  for (std::uint32_t process = 1; process <= count; ++process) {
    failed.remember(process, addressOf(process), failedAt + process);
  }
  EXPECT_FALSE(failed.holds(1, addressOf(1), failedAt + count));
  EXPECT_TRUE(failed.holds(2, addressOf(2), failedAt + count));
  EXPECT_TRUE(failed.holds(count, addressOf(count), failedAt + count));
}

}  // namespace
}  // namespace tessaryn::testing
