#include "tessaryn/activity/summary/summary_folding.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "support/activity/observation_builder.hpp"
#include "support/activity/work_segment.hpp"
#include "support/present.hpp"
#include "tessaryn/activity/evidence/retained_details.hpp"
#include "tessaryn/activity/recall/recall_entries.hpp"
#include "tessaryn/activity/summary/summary_preparation.hpp"

namespace tessaryn {
namespace {

using namespace ActivitySummaryFolding;
using testing::present;

const FixedClock clock(Date::fromSecondsSince1970(1781600600));

ActivitySummaryWork workOf(const ActivitySegment& segment, std::vector<ActivityRecallEntry> recent = {}) {
  ActivitySummaryWork work = ActivitySummaryPreparation::work(segment, std::nullopt, {}, std::nullopt, clock);
  work.recentEntries = std::move(recent);
  return work;
}

ActivitySummary answerCiting(const std::vector<std::pair<std::string, Uuid>>& details,
                             const std::vector<std::string>& highlights = {}) {
  std::vector<ActivityRetainedDetail> retained;
  retained.reserve(details.size());
  for (const auto& [text, id] : details) retained.push_back(ActivityRetainedDetails::plain(text, {id}));
  ActivitySummary answer = ActivitySummary::make("Batch", "Batch text", "captured content", "m", clock.now(),
                                                 ActivitySummaryDetails::make("", highlights, "", retained));
  answer.processing = ActivitySummaryProcessing{};
  answer.processing->omittedCharacters = 10;
  return answer;
}

TEST(ActivitySummaryFolding, KeepsOnlyDetailsOfTheirOwnBatch) {
  ActivitySummaryWork work = workOf(testing::WorkSegment().segment(9));
  ASSERT_GE(work.plan.batches.size(), 2u);
  const auto& first = work.plan.batches[0].front();
  const std::string statement = testing::WorkSegment::pullRequestLines().back();
  record(work, answerCiting({{statement, first.id}}));
  const auto& kept = present(present(work.progress).summary.details).retainedDetails;
  // Re-checked against the observation it cites, so it carries its source.
  ASSERT_TRUE(kept);
  ASSERT_EQ(present(kept).size(), 1u);
  EXPECT_TRUE(present(kept).front().sourceSubject);

  const auto& second = work.plan.batches[1].front();
  const auto before = present(present(work.progress).summary.details).retainedDetails;
  record(work, answerCiting({{statement, first.id}, {"A statement no capture showed at all here.", second.id}}));
  // The first cites an earlier batch; the second is no quote of its observation.
  const auto& progress = present(work.progress);
  EXPECT_EQ(present(progress.summary.details).retainedDetails, before);
  EXPECT_EQ(progress.completedBatches, 2);
  EXPECT_EQ(progress.omittedCharacters, 20);
}

TEST(ActivitySummaryFolding, RequestsCarryEarlierBatchesAndRecentPeriods) {
  std::vector<ActivityRecallEntry> recent;
  for (int index = 0; index < 20; ++index) {
    ActivityRecallEntry entry;
    entry.kind = "content";
    entry.text = "Captured statement: Earlier fact number " + std::to_string(index) + ".";
    entry.subject = "Earlier document";
    entry.sourceAppID = "com.example.editor";
    recent.push_back(entry);
  }
  ActivitySummaryWork work = workOf(testing::WorkSegment().segment(9), recent);
  const auto firstRequest = present(nextRequest(work));
  EXPECT_EQ(firstRequest.batchIndex, 1);
  EXPECT_FALSE(firstRequest.earlierBatchSummary);
  EXPECT_TRUE(firstRequest.segment.isComplete);
  EXPECT_EQ(firstRequest.segment.id, work.segment.id);
  const auto& history = present(firstRequest.earlierCandidates);
  ASSERT_EQ(history.size(), maximumHistoryCandidates);
  EXPECT_EQ(history.front().id, "H1");
  EXPECT_EQ(history.front().detail.text, "Earlier fact number 0.");

  record(work, answerCiting({}));
  const auto secondRequest = present(nextRequest(work));
  EXPECT_EQ(secondRequest.batchIndex, 2);
  EXPECT_TRUE(present(secondRequest.earlierBatchSummary).starts_with("Observed reference IDs: "));
  for (const auto& candidate : present(secondRequest.earlierCandidates)) {
    EXPECT_TRUE(candidate.id.starts_with("P") || candidate.id.starts_with("H"));
  }
}

TEST(ActivitySummaryFolding, LegacyHighlightsKeepReferencesAndTheEnds) {
  std::vector<ActivityObservation> legacy;
  legacy.reserve(3);
  for (int index = 0; index < 3; ++index) {
    legacy.push_back(ActivityObservation::make(Uuid::random(), Date::fromSecondsSince1970(index), "com.example.editor",
                                               "Editor", "Notes " + std::to_string(index),
                                               std::string(2000, static_cast<char>('a' + index))));
  }
  ActivitySummaryWork work = workOf(ActivitySegment::make(Uuid::random(), legacy));
  ASSERT_FALSE(work.sourceOnlySummary);
  ASSERT_GE(work.plan.batches.size(), 2u);
  record(work, answerCiting({}, {"Highlight 0", "Highlight 1", "Highlight 2", "Highlight 3"}));
  record(work, answerCiting({}, {"highlight  3", "Highlight 4", "Highlight 5", "Highlight 6"}));
  // Seven distinct ones (a repeat in other case and spacing counts once): the first two and the last two.
  EXPECT_EQ(present(present(work.progress).summary.details).highlights,
            (std::vector<std::string>{"Highlight 0", "Highlight 1", "Highlight 5", "Highlight 6"}));
}

TEST(ActivitySummaryFolding, TheFinalSummaryCarriesThePlanAndSavesCounters) {
  ActivitySummaryWork work = workOf(testing::WorkSegment().segment(6));
  EXPECT_FALSE(finalSummary(work));
  while (nextRequest(work)) {
    auto answer = answerCiting({});
    present(answer.processing).omittedCharacters = std::numeric_limits<std::int64_t>::max();
    present(answer.details).unlinkedDetailBatches = std::numeric_limits<std::int64_t>::max();
    present(answer.details).rejectedDetailCandidates = std::numeric_limits<std::int64_t>::max();
    record(work, answer);
  }
  const auto summary = present(finalSummary(work));
  const auto& processing = present(summary.processing);
  EXPECT_EQ(processing.batches, static_cast<std::int64_t>(work.plan.batches.size()));
  EXPECT_EQ(processing.references, work.plan.references);
  EXPECT_EQ(processing.evidenceVersion, 19);
  EXPECT_EQ(processing.omittedCharacters, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(present(summary.details).unlinkedDetailBatches, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(present(summary.details).rejectedDetailCandidates, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(present(summary.details).attributionVersion, 2);
  EXPECT_EQ(finalSummary(work), summary);
  // A fold after the last batch changes nothing.
  const auto progress = work.progress;
  record(work, answerCiting({}));
  EXPECT_EQ(work.progress, progress);
}

}  // namespace
}  // namespace tessaryn
