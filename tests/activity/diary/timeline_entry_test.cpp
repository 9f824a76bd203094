#include "tessaryn/activity/diary/timeline_entry.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "support/diary_fixtures.hpp"

namespace tessaryn {
namespace {

using testing::morning;

ActivityTimelineEntry stay(double start, double end, std::string title = "Package.swift") {
  return {morning(start), morning(end), "Xcode", std::move(title)};
}

TEST(ActivityTimelineEntry, IsMadeWithinItsLimits) {
  const auto row = ActivityTimelineEntry::make(morning(60), morning(0), std::string(120, 'a'),
                                               std::string(150, 'w') + " " + std::string(20, 'x'));
  EXPECT_EQ(row.endedAt, row.startedAt);
  EXPECT_EQ(row.appName, std::string(100, 'a'));
  EXPECT_EQ(row.title, std::string(150, 'w') + "\u2026");
  EXPECT_TRUE(row.isValid());
  EXPECT_FALSE(stay(10, 9).isValid());
  EXPECT_FALSE(ActivityTimelineEntry(
                   {morning(), Date::fromSecondsSince1970(std::numeric_limits<double>::infinity()), "Xcode", "t"})
                   .isValid());
}

TEST(ActivityTimelineEntry, JoinsStaysOfOneWindowThatFollowClosely) {
  const auto joined = ActivityTimelineEntry::normalized({stay(200, 260), stay(0, 100), stay(10, 9)}, 10);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0], stay(0, 260));
  EXPECT_EQ(ActivityTimelineEntry::normalized({stay(0, 100), stay(221, 300)}, 10).size(), 2u);
  EXPECT_EQ(ActivityTimelineEntry::normalized({stay(0, 100), stay(110, 120, "Other"), stay(130, 200)}, 10).size(), 3u);
}

TEST(ActivityTimelineEntry, KeepsTheLongestStaysInTimeOrder) {
  const auto kept = ActivityTimelineEntry::normalized(
      {stay(0, 600, "a"), stay(1000, 2800, "b"), stay(3000, 4200, "c"), stay(5000, 6200, "d")}, 2);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].title, "b");
  EXPECT_EQ(kept[1].title, "c");
  EXPECT_TRUE(ActivityTimelineEntry::normalized({stay(0, 1)}, 0).empty());
}

}  // namespace
}  // namespace tessaryn
