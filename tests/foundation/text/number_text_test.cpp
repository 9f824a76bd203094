#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/present.hpp"
#include "tessaryn/foundation/text/number_text.hpp"

namespace tessaryn {
namespace {

TEST(WholeNumber, ReadsTheWholeTextOrNothing) {
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  const std::vector<Case> cases = {
      {"1.5", 1.5},
      {"-2e3", -2000.0},
      {"+7", 7.0},
      {"0x10", 16.0},
      {"1700000000000", 1.7e12},
      {"", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1,5", std::nullopt},
      {"12abc", std::nullopt},
      {std::string("1\0"
                   "2",
                   3),
       std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(wholeNumber(c.text), c.value) << c.text;
  EXPECT_TRUE(std::isinf(testing::present(wholeNumber("inf"))));
  EXPECT_TRUE(std::isnan(testing::present(wholeNumber("nan"))));
}

}  // namespace
}  // namespace tessaryn
