#include "tessaryn/activity/blocks/text_bounds.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "tessaryn/activity/blocks/capture_part.hpp"
#include "tessaryn/activity/blocks/text_fragment.hpp"

namespace tessaryn {
namespace {

TEST(ActivityTextBounds, AllowsATenthOfAPercentPastTheEdge) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double infinity = std::numeric_limits<double>::infinity();
  struct Case {
    ActivityTextBounds bounds;
    bool valid;
  };
  const Case cases[] = {
      {{0.5, 0.1, 0.501, 0.2}, true},
      {{0.5, 0.1, 0.502, 0.2}, false},
      {{0.1, 0.1, 0, 0.2}, false},
      {{0.1, 0.1, 0.2, -0.1}, false},
      {{0, 0, 1, 1}, true},
      {{nan, 0.1, 0.2, 0.2}, false},
      {{0.1, infinity, 0.2, 0.2}, false},
      {{-0.01, 0.1, 0.2, 0.2}, false},
      {{0.1, 0.999, 0.2, 0.002}, true},
  };
  for (const auto& [bounds, valid] : cases) {
    EXPECT_EQ(bounds.isValid(), valid) << bounds.x << " " << bounds.y << " " << bounds.width << " " << bounds.height;
  }
}

TEST(ActivityTextBounds, UnionHoldsBoth) {
  const ActivityTextBounds united = ActivityTextBounds::united({0.1, 0.5, 0.2, 0.1}, {0.4, 0.2, 0.1, 0.1});
  EXPECT_DOUBLE_EQ(united.x, 0.1);
  EXPECT_DOUBLE_EQ(united.y, 0.2);
  EXPECT_DOUBLE_EQ(united.width, 0.4);
  EXPECT_DOUBLE_EQ(united.height, 0.4);
}

TEST(ActivityTextFragment, NeedsTwoToAllChunksAndAnIndexInside) {
  const Uuid id = Uuid::random();
  EXPECT_FALSE((ActivityTextFragment{id, 0, 1}.isValid()));
  EXPECT_TRUE((ActivityTextFragment{id, 1, 2}.isValid()));
  EXPECT_TRUE((ActivityTextFragment{id, 65535, 65536}.isValid()));
  EXPECT_FALSE((ActivityTextFragment{id, 0, 65537}.isValid()));
  EXPECT_FALSE((ActivityTextFragment{id, 2, 2}.isValid()));
  EXPECT_FALSE((ActivityTextFragment{id, -1, 2}.isValid()));
}

TEST(ActivityCapturePart, AcceptsASinglePartAndRefusesANegativeIndex) {
  const Uuid id = Uuid::random();
  EXPECT_TRUE((ActivityCapturePart{id, 0, 1}.isValid()));
  EXPECT_TRUE((ActivityCapturePart{id, 65535, 65536}.isValid()));
  EXPECT_FALSE((ActivityCapturePart{id, 0, 0}.isValid()));
  EXPECT_FALSE((ActivityCapturePart{id, 0, 65537}.isValid()));
  EXPECT_FALSE((ActivityCapturePart{id, 3, 3}.isValid()));
  EXPECT_FALSE((ActivityCapturePart{id, -1, 3}.isValid()));
}

}  // namespace
}  // namespace tessaryn
