#include "tessaryn/activity/recall/period_group.hpp"

#include <gtest/gtest.h>

#include "support/present.hpp"

#include "support/activity/observation_builder.hpp"
#include "tessaryn/activity/recall/recall_entries.hpp"

namespace tessaryn {
namespace {

using testing::present;

using Kind = ActivityInteraction::Kind;
using testing::ObservationBuilder;

// A closed segment of focus moves in the photo library, summarised as routine.
ActivitySegment routineSegment(double start, double length = 20) {
  const ActivityObservation observation =
      ObservationBuilder("com.example.photos", "Library", Date::fromSecondsSince1970(start))
          .window("5:5:-1")
          .interaction(Kind::navigation, "Focused control: Grid", std::nullopt, 0);
  ActivitySegment segment = ActivitySegment::make(Uuid::random(), {observation});
  segment.startedAt = Date::fromSecondsSince1970(start);
  segment.endedAt = Date::fromSecondsSince1970(start + length);
  segment.isComplete = true;
  const auto entries = ActivityRecall::entries(segment.observations, {});
  segment.summary = ActivitySummary::make("Library", ActivityRecall::contextText(entries), "c", "m", Date());
  segment.summary->text = ActivityRecall::contextText(entries);
  segment.summary->details = ActivitySummaryDetails::make("", {}, "");
  segment.summary->details->recallEntries = entries;
  return segment;
}

TEST(ActivityPeriodGroup, RoutineKeysNeedRoutineOnlySummaries) {
  const ActivitySegment routine = routineSegment(1000);
  EXPECT_TRUE(ActivityPeriodGroup::routineKey(routine));
  ActivitySegment failed = routine;
  failed.summaryFailure = ActivityProcessingFailure(ActivityProcessingFailure::Code::busy);
  EXPECT_FALSE(ActivityPeriodGroup::routineKey(failed));
  ActivitySegment extraLine = routine;
  present(extraLine.summary).text += "\n• Release plan — The import failed.";
  EXPECT_FALSE(ActivityPeriodGroup::routineKey(extraLine));
  ActivitySegment withText = routine;
  withText.observations.front().textEvidence = ActivityTextEvidence{};
  present(withText.observations.front().textEvidence)
      .blocks.push_back(ActivityTextBlock::make(Uuid::random(), "The import failed because the lock was held.",
                                                ActivityCaptureMethod::accessibility, std::nullopt,
                                                ActivityContentRegion::main, 0, std::nullopt));
  EXPECT_FALSE(ActivityPeriodGroup::routineKey(withText));
  withText.rawExpired = true;  // Judged by the stored summary alone.
  EXPECT_TRUE(ActivityPeriodGroup::routineKey(withText));
}

TEST(ActivityPeriodGroup, GroupsRunsOfRoutineSegments) {
  const TimeZone utc = TimeZone::utc();
  const std::vector<ActivitySegment> run = {routineSegment(1000), routineSegment(1080), routineSegment(1160)};
  auto groups = ActivityPeriodGroup::groups(run, {}, utc);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_TRUE(groups.front().isGroup());
  EXPECT_EQ(groups.front().id(), run.front().id);  // The oldest segment, last in the group.
  EXPECT_EQ(groups.front().startedAt(), run.front().startedAt);
  EXPECT_EQ(groups.front().appNames(), "Editor");
  EXPECT_EQ(groups.front().routineSummary(), "Library — Routine interactions (outcomes unverified): focus changes ×3");

  EXPECT_EQ(ActivityPeriodGroup::groups(run, {run[1].id}, utc).size(), 3u);
  auto later = run;
  later.push_back(routineSegment(1180 + 181));  // Three minutes after the last one ended.
  EXPECT_EQ(ActivityPeriodGroup::groups(later, {}, utc).size(), 2u);

  std::vector<ActivitySegment> many;
  many.reserve(21);
  for (int index = 0; index < 21; ++index) many.push_back(routineSegment(2000 + 20.0 * index, 20));
  groups = ActivityPeriodGroup::groups(many, {}, utc);
  ASSERT_EQ(groups.size(), 2u);  // Twenty at most.
  EXPECT_EQ(groups.front().segments().size(), 20u);
  EXPECT_EQ(groups.back().segments().size(), 1u);

  const std::vector<ActivitySegment> midnight = {routineSegment(86400 - 60, 20), routineSegment(86400 + 10, 20)};
  EXPECT_EQ(ActivityPeriodGroup::groups(midnight, {}, utc).size(), 2u);
}

TEST(ActivityPeriodGroup, EmptyAndExpiredGroups) {
  const ActivityPeriodGroup empty({});
  EXPECT_FALSE(empty.isGroup());
  EXPECT_EQ(empty.startedAt(), Date::distantPast());
  std::vector<ActivitySegment> expired = {routineSegment(1000), routineSegment(1080), routineSegment(1160)};
  expired[1].rawExpired = true;
  const ActivityPeriodGroup group(expired);
  EXPECT_EQ(group.routineSummary(),
            "3 routine periods. Individual counts remain in the source summaries; outcomes are unverified.");
}

}  // namespace
}  // namespace tessaryn
