#include "tessaryn/foundation/core/last_distinct.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaryn {
namespace {

TEST(LastDistinct, JoinsSortsDropsRepeatsAndKeepsTheLargest) {
  struct Case {
    std::vector<std::string> values;
    std::vector<std::string> more;
    std::size_t limit;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"b", "a"}, {"c", "a"}, 8, {"a", "b", "c"}},
      {{"d", "b"}, {"a", "c", "b"}, 2, {"c", "d"}},
      {{}, {}, 4, {}},
      {{"a"}, {"a"}, 0, {}},
  };
  for (const auto& [values, more, limit, expected] : cases) {
    EXPECT_EQ(lastDistinct(values, more, limit), expected) << limit;
  }
}

}  // namespace
}  // namespace tessaryn
