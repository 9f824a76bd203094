#include "tessaryn/activity/summary/summary_planning.hpp"

#include <gtest/gtest.h>

#include "support/present.hpp"

#include "support/activity/observation_builder.hpp"
#include "tessaryn/activity/records/summary_processing.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

using testing::present;

using namespace ActivitySummaryPlanning;
using testing::ObservationBuilder;

std::string prose(std::size_t characters, const std::string& word = "word ") {
  std::string text;
  while (text.size() < characters) text += word;
  text.resize(characters);
  return text;
}

ActivitySegment segmentOf(std::vector<ActivityObservation> observations) {
  return ActivitySegment::make(Uuid::random(), std::move(observations));
}

std::size_t planned(const ActivitySummaryPlan& plan) {
  std::size_t count = 0;
  for (const auto& batch : plan.batches) count += batch.size();
  return count;
}

TEST(ActivitySummaryPlanning, CutsLongCapturesIntoParts) {
  const ActivityObservation long_ = ObservationBuilder()
                                        .block(prose(700, "alpha "))
                                        .block(prose(700, "bravo "))
                                        .block(prose(700, "charlie "))
                                        .interaction(ActivityInteraction::Kind::activationAttempt, "Publish");
  const auto plan = ActivitySummaryPlanning::plan(segmentOf({long_}), {});
  std::vector<ActivityObservation> parts;
  for (const auto& batch : plan.batches) parts.insert(parts.end(), batch.begin(), batch.end());
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(present(parts[0].textEvidence).blocks.size(), 2u);
  EXPECT_EQ(present(parts[1].textEvidence).blocks.size(), 1u);
  EXPECT_TRUE(parts[0].interactions);
  EXPECT_FALSE(parts[1].interactions);
  EXPECT_EQ(parts[0].id, long_.id);
  EXPECT_EQ(parts[0].text, ActivityTextBlock::joinedText(present(parts[0].textEvidence).blocks));

  const auto single = ActivitySummaryPlanning::plan(segmentOf({ObservationBuilder().block(prose(2000))}), {});
  EXPECT_EQ(planned(single), 1u);  // A part always takes its first block; its cost alone makes a batch.
  EXPECT_EQ(single.batches.size(), 1u);
}

TEST(ActivitySummaryPlanning, LeavesOutRepeatsButKeepsInteractions) {
  const auto at = [](double seconds) {
    return ObservationBuilder("com.example.editor", "Release plan", Date::fromSecondsSince1970(seconds))
        .block("The release moves to Thursday because the security review slipped.");
  };
  const auto plan = ActivitySummaryPlanning::plan(
      segmentOf({at(0), at(10),
                 ObservationBuilder(at(20)).interaction(ActivityInteraction::Kind::activationAttempt, "Publish")}),
      {});
  EXPECT_EQ(plan.repeatedObservations, 2);
  EXPECT_GT(plan.repeatedCharacters, 0);
  ASSERT_EQ(planned(plan), 2u);
  const auto& kept = plan.batches.back().back();
  EXPECT_TRUE(present(kept.textEvidence).blocks.empty());
  EXPECT_EQ(kept.text, "");
  EXPECT_TRUE(kept.interactions);
}

TEST(ActivitySummaryPlanning, ContinuesTheSegmentJustBefore) {
  const auto capture = [](double seconds) {
    return ObservationBuilder("com.example.editor", "Release plan", Date::fromSecondsSince1970(seconds))
        .block("The release moves to Thursday because the security review slipped.")
        .build();
  };
  const auto earlierEndingBefore = [&](double gap) {
    ActivitySegment earlier = segmentOf({capture(1000 - gap - 10)});
    earlier.endedAt = Date::fromSecondsSince1970(1000 - gap);
    earlier.isComplete = true;
    earlier.summary = ActivitySummary::make("t", "x", "c", "m", Date());
    earlier.summary->processing = ActivitySummaryProcessing{};
    earlier.summary->processing->evidenceVersion = summaryEvidenceVersion;
    return earlier;
  };
  const ActivitySegment current = segmentOf({capture(1000)});
  EXPECT_GT(ActivitySummaryPlanning::plan(current, {earlierEndingBefore(200)}).repeatedCharacters, 0);
  EXPECT_EQ(ActivitySummaryPlanning::plan(current, {earlierEndingBefore(301)}).repeatedCharacters, 0);
  auto otherVersion = earlierEndingBefore(200);
  present(present(otherVersion.summary).processing).evidenceVersion = 18;
  EXPECT_EQ(ActivitySummaryPlanning::plan(current, {otherVersion}).repeatedCharacters, 0);
}

TEST(ActivitySummaryPlanning, ReducesRepeatedWindowText) {
  // A common start of 120 characters or more is cut back to the start of the sentence it ends in.
  const std::string shared = prose(290) + ". Then it went ";
  const std::string previous = shared + "elsewhere entirely.";
  const std::string current = shared + "on to the end.";
  EXPECT_EQ(reducedWindowText(current, previous), "Then it went on to the end.");
  EXPECT_EQ(reducedWindowText(current, current), "");

  const std::string line = "A long line that repeats between the two captures here";
  std::string before;
  std::string after;
  for (int index = 0; index < 4; ++index) {
    before += line + " " + std::to_string(index) + "\n";
    after += line + " " + std::to_string(index) + "\n";
  }
  after += "A new line";
  EXPECT_EQ(reducedWindowText(after, before), "A new line");

  // A common end is cut back to a whole character even where no sentence holds the one before it.
  const std::string tail = prose(150);
  EXPECT_EQ(reducedWindowText("New opening words\u2028" + tail, "Old text\u2029" + tail), "New opening words");
}

TEST(ActivitySummaryPlanning, CollectsIssueKeys) {
  std::string text = "AB-1 A-1 ab-1 XAB-1 AB-12X and ";
  for (int index = 0; index < 30; ++index) text += "KEY-" + std::to_string(index) + " ";
  const auto plan = ActivitySummaryPlanning::plan(segmentOf({ObservationBuilder().text(text)}), {});
  // "XAB-1" is a key of its own, not "AB-1" inside it.
  EXPECT_EQ(plan.referenceCount, 32);
  ASSERT_EQ(plan.references.size(), 24u);
  EXPECT_EQ(plan.references[0], "AB-1");
  EXPECT_EQ(plan.references[1], "XAB-1");
  EXPECT_EQ(plan.references[11], "KEY-9");
  EXPECT_EQ(plan.references.back(), "KEY-29");
}

TEST(ActivitySummaryPlanning, TheKeyNamesExactlyThePlan) {
  const ActivitySegment segment = segmentOf({ObservationBuilder().block("The release moves to Thursday.")});
  const auto key = ActivitySummaryPlanning::plan(segment, {}).key;
  EXPECT_TRUE(key.starts_with("activity-summary-v19-"));
  EXPECT_EQ(ActivitySummaryPlanning::plan(segment, {}).key, key);
  ActivitySegment changed = segment;
  changed.observations.front().appName = "Other";
  EXPECT_NE(ActivitySummaryPlanning::plan(changed, {}).key, key);
}

TEST(ActivitySummaryPlanning, BatchesStayWithinTheirBudget) {
  std::vector<ActivityObservation> observations;
  observations.reserve(8);
  for (int index = 0; index < 8; ++index) {
    observations.push_back(
        ObservationBuilder("com.example.editor", "Window " + std::to_string(index), Date::fromSecondsSince1970(index))
            .block(prose(900, "step" + std::to_string(index) + " ")));
  }
  const auto plan = ActivitySummaryPlanning::plan(segmentOf(observations), {});
  EXPECT_EQ(planned(plan), 8u);
  EXPECT_GE(plan.batches.size(), 3u);
  for (const auto& batch : plan.batches) EXPECT_LE(batch.size(), 3u);
}

}  // namespace
}  // namespace tessaryn
