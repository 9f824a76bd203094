#include "tessaryn/activity/records/segment.hpp"

#include <gtest/gtest.h>

namespace tessaryn {
namespace {

ActivityObservation observedAt(Date timestamp, std::string appName) {
  ActivityObservation observation;
  observation.id = Uuid::random();
  observation.timestamp = timestamp;
  observation.bundleID = "com.example." + appName;
  observation.appName = std::move(appName);
  return observation;
}

TEST(ActivitySegment, SortsObservationsByTimeKeepingTiesInOrder) {
  const Date ten = Date::fromSecondsSince1970(36000);
  const auto late = observedAt(ten + 300, "Mail");
  const auto early = observedAt(ten + 60, "Notes");
  const auto alsoLate = observedAt(ten + 300, "Notes");
  const auto segment = ActivitySegment::make(Uuid::random(), {late, early, alsoLate});
  ASSERT_EQ(segment.observations.size(), 3u);
  EXPECT_EQ(segment.observations[0].id, early.id);
  EXPECT_EQ(segment.observations[1].id, late.id);
  EXPECT_EQ(segment.observations[2].id, alsoLate.id);
  EXPECT_EQ(segment.startedAt, ten + 60);
  EXPECT_EQ(segment.endedAt, ten + 300);
  EXPECT_FALSE(segment.rawExpired || segment.isComplete || segment.summary || segment.closeReason);
}

TEST(ActivitySegment, AnEmptySegmentSpansTheMomentItWasMade) {
  const FixedClock clock(Date::fromSecondsSince1970(1'700'000'000.25));
  const auto segment = ActivitySegment::make(Uuid::random(), {}, clock);
  EXPECT_EQ(segment.startedAt, clock.now());
  EXPECT_EQ(segment.endedAt, clock.now());
  EXPECT_TRUE(segment.observations.empty());
}

TEST(ActivitySegment, NamesItsAppsOnceEachInOrder) {
  const Date at = Date::fromSecondsSince1970(36000);
  auto segment =
      ActivitySegment::make(Uuid::random(), {observedAt(at, "Notes"), observedAt(at, "Mail"), observedAt(at, "Mail")});
  EXPECT_EQ(segment.title(), "Activity in Mail, Notes");
  EXPECT_EQ(segment.appIDs(), (std::vector<std::string>{"com.example.Mail", "com.example.Notes"}));
  // The same name with its accent composed or written apart counts once.
  auto composed = observedAt(at, "Caf\xC3\xA9");
  auto decomposed = observedAt(at, "Cafe\xCC\x81");
  decomposed.bundleID = composed.bundleID;
  EXPECT_EQ(ActivitySegment::make(Uuid::random(), {composed, decomposed}).appIDs().size(), 1u);
  segment.summary = ActivitySummary::make("Planning", "", "", "m", at);
  EXPECT_EQ(segment.title(), "Planning");
  EXPECT_EQ(ActivitySegment::make(Uuid::random(), {}).title(), "Activity in ");
}

TEST(ActivitySegment, RendersThePromptTextOfItsFirstSixtyFourObservations) {
  const Date start = Date::fromSecondsSince1970(36000);
  std::vector<ActivityObservation> observations;
  observations.reserve(80);
  for (int index = 0; index < 80; ++index) observations.push_back(observedAt(start + index, "Notes"));
  const auto segment = ActivitySegment::make(Uuid::random(), observations);
  const std::vector<ActivityObservation> first(segment.observations.begin(), segment.observations.begin() + 64);
  EXPECT_EQ(segment.promptText(), promptText(first, 6000));
  EXPECT_NE(segment.promptText(), promptText(segment.observations, 6000));

  const auto small = ActivitySegment::make(Uuid::random(), {observedAt(start, "Notes")});
  EXPECT_EQ(small.promptText(), promptText(small.observations, 6000));
  EXPECT_EQ(small.promptText().omittedCharacters, 0);
}

TEST(ActivitySegmentCloseReason, DescribesEachReason) {
  EXPECT_EQ(description(ActivitySegmentCloseReason::duration), "Ten-minute segment boundary");
  EXPECT_EQ(description(ActivitySegmentCloseReason::captureBoundary), "Capture paused, idle, or unavailable");
}

}  // namespace
}  // namespace tessaryn
