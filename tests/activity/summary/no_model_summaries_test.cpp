#include "tessaryn/activity/summary/no_model_summaries.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "support/activity/observation_builder.hpp"
#include "support/activity/work_segment.hpp"
#include "support/present.hpp"
#include "tessaryn/activity/summary/summary_planning.hpp"

namespace tessaryn {
namespace {

using namespace ActivityNoModelSummaries;
using testing::ObservationBuilder;
using testing::present;

ActivitySegment segmentOf(std::vector<ActivityObservation> observations) {
  ActivitySegment segment = ActivitySegment::make(Uuid::random(), std::move(observations));
  segment.isComplete = true;
  return segment;
}

// The processing record of a summary made without a model: nothing submitted, repeated or omitted.
ActivitySummaryProcessing processingWithoutModel(std::int64_t observations) {
  ActivitySummaryProcessing processing;
  processing.evidenceVersion = 19;
  processing.observations = observations;
  return processing;
}

TEST(ActivityNoModelSummaries, LegacyCapturesAndStatementsNeedAModel) {
  const ActivityObservation legacy =
      ActivityObservation::make(Uuid::random(), Date(), "com.example.editor", "Editor", "Notes", "ok");
  const auto legacySegment = segmentOf({legacy});
  EXPECT_TRUE(needsModel(legacySegment, ActivitySummaryPlanning::plan(legacySegment, {})));

  const auto work = segmentOf(testing::WorkSegment().observations(3));
  EXPECT_TRUE(needsModel(work, ActivitySummaryPlanning::plan(work, {})));

  const auto gestures =
      segmentOf({ObservationBuilder().interaction(ActivityInteraction::Kind::navigation, "Focused control: Search")});
  const auto plan = ActivitySummaryPlanning::plan(gestures, {});
  ASSERT_FALSE(needsModel(gestures, plan));
  const FixedClock clock(Date::fromSecondsSince1970(1781600000));
  const auto summary = sourceOnlySummary(gestures, plan, {}, clock);
  EXPECT_EQ(summary.model, "Local evidence continuity (no model)");
  EXPECT_EQ(summary.category, "observed context");
  EXPECT_EQ(summary.generatedAt, clock.now());
  EXPECT_EQ(present(summary.processing).batches, 0);
  EXPECT_EQ(present(summary.details).attributionVersion, 2);
  EXPECT_FALSE(summary.sourceReferences);
}

TEST(ActivityNoModelSummaries, LightweightSummariesOfGesturesOnly) {
  const FixedClock clock(Date::fromSecondsSince1970(1781600000));
  const auto clicks = segmentOf({ObservationBuilder()
                                     .interaction(ActivityInteraction::Kind::activationAttempt, "Publish")
                                     .with([](ActivityObservation& o) { o.windowTitle = "Release plan"; })});
  // Clicks without text or payloads: app attribution has nothing to say, the burst summary counts them.
  const auto burst = present(lightweightSummary(clicks, clock));
  EXPECT_EQ(burst.model, "Local interaction burst (no model)");
  EXPECT_EQ(burst.title, "Release plan");
  EXPECT_EQ(present(burst.details).limitations, "Observed gestures do not establish successful outcomes.");
  EXPECT_EQ(present(burst.details).attributionVersion, 1);
  EXPECT_FALSE(present(present(burst.details).recallEntries).empty());
  EXPECT_EQ(present(burst.processing), processingWithoutModel(1));

  // Nothing seen and nothing done: app attribution, with the processing of a summary without a model.
  const auto attributed = present(lightweightSummary(segmentOf({ObservationBuilder(), ObservationBuilder()}), clock));
  EXPECT_NE(attributed.model, burst.model);
  EXPECT_EQ(present(attributed.processing), processingWithoutModel(2));
  EXPECT_FALSE(lightweightSummary(segmentOf({ObservationBuilder().block("The release moves to Thursday.")}), clock));
}

TEST(ActivityNoModelSummaries, EstimatesTheModelBatchesLeft) {
  const ActivityObservation empty = ObservationBuilder();
  EXPECT_EQ(estimatedModelBatches(segmentOf({empty})), 0);
  EXPECT_EQ(estimatedModelBatches(
                segmentOf({ObservationBuilder().interaction(ActivityInteraction::Kind::navigation, "Tab")})),
            1);
  EXPECT_EQ(estimatedModelBatches(segmentOf({ObservationBuilder().text(std::string(3201, 'x'))})), 3);

  auto stored = segmentOf({ObservationBuilder().text("The release moves to Thursday.")});
  stored.summaryProgress = ActivitySummaryProgress{.planKey = ActivitySummaryPlanning::keyPrefix() + "1",
                                                   .completedBatches = 1,
                                                   .summary = {},
                                                   .priorContext = std::nullopt,
                                                   .modelInputReduced = false,
                                                   .omittedCharacters = 0,
                                                   .plannedBatches = 3};
  EXPECT_EQ(estimatedModelBatches(stored), 2);
  // Counters read from a stored record cannot wrap the estimate round.
  stored.summaryProgress->plannedBatches = std::numeric_limits<std::int64_t>::max();
  stored.summaryProgress->completedBatches = -1;
  EXPECT_EQ(estimatedModelBatches(stored), std::numeric_limits<std::int64_t>::max());
  stored.summaryProgress->planKey = "activity-summary-v18-1";
  EXPECT_EQ(estimatedModelBatches(stored), 1);
}

}  // namespace
}  // namespace tessaryn
