#include "tessaryn/foundation/core/forgetful_memory.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace tessaryn {
namespace {

constexpr std::size_t bound = 3;

ForgetfulMap<int, std::string> holding(int count) {
  ForgetfulMap<int, std::string> memory(bound);
  for (int key = 0; key < count; ++key) memory.remember(key, "held");
  return memory;
}

TEST(ForgetfulMemory, ForgetsEverythingWhenANewKeyMeetsTheBound) {
  struct Case {
    int held;
    int key;
    bool forgetsTheRest;
  };
  const Case cases[] = {
      {0, 0, false},
      {2, 5, false},  // below the bound, what it holds stays
      {3, 5, true},   // at the bound, a new key takes the place of all
      {3, 1, false},  // a key it holds takes no room
  };
  for (const auto& [held, key, forgetsTheRest] : cases) {
    auto memory = holding(held);
    memory.remember(key, "new");
    EXPECT_LE(memory.size(), bound) << held << " " << key;
    ASSERT_NE(memory.find(key), nullptr) << held << " " << key;
    EXPECT_EQ(*memory.find(key), "new") << held << " " << key;
    for (int kept = 0; kept < held; ++kept) {
      EXPECT_EQ(memory.contains(kept), kept == key || !forgetsTheRest) << held << " " << key << " " << kept;
    }
  }
}

TEST(ForgetfulMemory, MakesRoomForABatchWholeOnlyWhenItWouldPassTheBound) {
  struct Case {
    int held;
    std::size_t count;
    bool forgets;
  };
  const Case cases[] = {
      {1, 2, false}, {2, 1, false}, {2, 2, true}, {3, 0, false}, {0, bound + 1, true},
  };
  for (const auto& [held, count, forgets] : cases) {
    auto memory = holding(held);
    EXPECT_EQ(memory.makeRoomForMany(count), forgets) << held << " " << count;
    EXPECT_EQ(memory.size(), forgets ? 0 : static_cast<std::size_t>(held)) << held << " " << count;
  }
}

TEST(ForgetfulMemory, NeverHoldsMoreThanItsBound) {
  ForgetfulSet<int> keys(bound);
  ForgetfulMap<int, int> values(bound);
  for (int key = 0; key < 10; ++key) {
    keys.remember(key);
    values.entry(key) = key;
    EXPECT_LE(keys.size(), bound) << key;
    EXPECT_LE(values.size(), bound) << key;
    EXPECT_TRUE(keys.contains(key)) << key;
    EXPECT_EQ(*values.find(key), key) << key;
  }
}

}  // namespace
}  // namespace tessaryn
