#include "tessaryn/activity/store/retention.hpp"

#include <gtest/gtest.h>

namespace tessaryn {
namespace {

using Outcome = ActivityStoreRetention::Outcome;
using Kind = ActivityInteraction::Kind;

const Date now = Date::fromSecondsSince1970(1'700'000'000);

ActivityInteraction interaction(Kind kind, double ageSeconds) {
  ActivityInteraction made;
  made.id = Uuid::random();
  made.timestamp = now - ageSeconds;
  made.kind = kind;
  made.target = "Field";
  made.payload = "typed";
  return made;
}

ActivitySegment segmentEndedAgo(double ageSeconds, std::vector<ActivityInteraction> interactions = {}) {
  auto observation = ActivityObservation::make(Uuid::random(), now - ageSeconds, "com.example.editor", "Editor",
                                               "Quarterly plan", "Revenue grew in the third quarter.");
  observation.windowID = "window-7";
  observation.pipelineVersion = 3;
  observation.interactions = std::move(interactions);
  return ActivitySegment::make(Uuid::random(), {observation});
}

TEST(ActivityStoreRetention, SlimsAfterADayAndExpiresAfterThirtyDays) {
  struct Case {
    double age;
    bool alreadySlimmed;
    Outcome outcome;
  };
  const Case cases[] = {
      {86400, false, Outcome::unchanged},    {86400.001, false, Outcome::changed},
      {2592000, false, Outcome::changed},    {2592000, true, Outcome::unchanged},
      {2592000.001, true, Outcome::expired}, {2592000.001, false, Outcome::expired},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << "age " << test.age << (test.alreadySlimmed ? ", slimmed" : ""));
    auto segment = segmentEndedAgo(test.age);
    segment.rawExpired = test.alreadySlimmed;
    EXPECT_EQ(ActivityStoreRetention::apply(segment, now), test.outcome);
    if (test.outcome == Outcome::changed) {
      EXPECT_TRUE(segment.rawExpired);
      EXPECT_EQ(segment.observations[0].text, "");
      EXPECT_EQ(segment.observations[0].windowID, std::nullopt);
      EXPECT_EQ(segment.observations[0].pipelineVersion, 3);
    }
  }
}

TEST(ActivityStoreRetention, RemovesOnlyInputInteractionsAnHourOld) {
  const std::vector all{interaction(Kind::draft, 3599), interaction(Kind::draft, 3600),
                        interaction(Kind::clipboardPaste, 7200), interaction(Kind::keyboardAction, 100000)};
  auto segment = segmentEndedAgo(10, all);
  const std::vector kept{all[0], all[3]};
  EXPECT_EQ(ActivityStoreRetention::apply(segment, now), Outcome::changed);
  EXPECT_EQ(segment.observations[0].interactions, kept);
  EXPECT_FALSE(segment.rawExpired);

  EXPECT_EQ(ActivityStoreRetention::apply(segment, now), Outcome::unchanged);
}

TEST(ActivityStoreRetention, ReportsAChangeExactlyWhenTheSegmentDiffers) {
  for (const double age : {10.0, 3600.0, 90000.0}) {
    for (const double interactionAge : {10.0, 4000.0}) {
      auto segment = segmentEndedAgo(age, {interaction(Kind::clipboardCopy, interactionAge)});
      const auto read = segment;
      const auto outcome = ActivityStoreRetention::apply(segment, now);
      EXPECT_EQ(outcome == Outcome::changed, segment != read) << age << " " << interactionAge;
    }
  }
}

}  // namespace
}  // namespace tessaryn
