#include "tessaryn/foundation/os/resident_memory.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace tessaryn {
namespace {

TEST(ResidentMemory, GrowsWhenMemoryIsTouched) {
  const auto before = residentMemoryBytes();
  ASSERT_TRUE(before);
  EXPECT_GT(*before, 0);

  constexpr std::size_t touched = 64 * 1024 * 1024;
  const auto block = std::make_unique<char[]>(touched);
  std::memset(block.get(), 1, touched);
  const auto after = residentMemoryBytes();
  ASSERT_TRUE(after);
  // Pages written are resident; the kernel may have let others go meanwhile.
  EXPECT_GE(*after - *before, static_cast<std::int64_t>(touched / 2));
  EXPECT_EQ(block[touched - 1], 1);
}

}  // namespace
}  // namespace tessaryn
