#include "tessaryn/activity/summary/summary_session.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/activity/semantic_summarizer.hpp"
#include "support/activity/work_segment.hpp"
#include "support/present.hpp"
#include "tessaryn/activity/evidence/story.hpp"
#include "tessaryn/activity/recall/recall_entries.hpp"
#include "tessaryn/activity/records/record_validation.hpp"
#include "tessaryn/activity/records/recorder_event.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"

namespace tessaryn {
namespace {

using testing::present;
using testing::WorkSegment;

ActivitySegment stored(const ActivitySegment& segment) {
  return TessarynJSON::decode<ActivitySegment>(TessarynJSON::encode(segment));
}

// Everything the cited observations showed or carried: their texts, blocks and payloads.
std::string capturedText(const ActivitySegment& segment, const std::vector<Uuid>& cited) {
  std::string text;
  for (const auto& observation : segment.observations) {
    if (std::find(cited.begin(), cited.end(), observation.id) == cited.end()) continue;
    text += observation.evidenceText() + "\n";
    for (const auto& interaction : observation.interactions.value_or(std::vector<ActivityInteraction>{})) {
      text += interaction.payload.value_or("") + "\n";
    }
  }
  return text;
}

bool isInterfaceText(std::string_view statement) {
  static const std::set<std::string> noise = [] {
    std::set<std::string> lines(WorkSegment::interfaceLines().begin(), WorkSegment::interfaceLines().end());
    lines.insert({"Priya: Thanks!", "Priya: ok", "Marco: Sounds good"});
    return lines;
  }();
  return std::any_of(noise.begin(), noise.end(), [&](const std::string& line) { return statement == line; });
}

class SummarySessionTest : public ::testing::Test {
 protected:
  const FixedClock clock{Date::fromSecondsSince1970(1781600600)};
  const testing::SemanticSummarizer summarizer{clock};
  const ActivitySegment segment = stored(WorkSegment().segment(40));

  ActivitySummary unbroken(std::int64_t* batches = nullptr) {
    ActivitySummarySession session(segment, std::nullopt, {}, std::nullopt, clock);
    const auto summary = session.run(summarizer, [&](const ActivitySummaryProgress&) {
      if (batches) *batches += 1;
    });
    return present(summary);
  }
};

TEST_F(SummarySessionTest, ResumedAfterEveryBatchEndsWithTheSameSummary) {
  std::int64_t batches = 0;
  const ActivitySummary expected = unbroken(&batches);
  ASSERT_GE(batches, 5);

  ActivitySegment current = segment;
  std::optional<ActivitySummary> resumed;
  for (std::int64_t round = 0; round <= batches && !resumed; ++round) {
    ActivitySummarySession session(current, std::nullopt, {}, std::nullopt, clock);
    const auto request = session.nextRequest();
    if (!request) {
      resumed = session.finalSummary();
      break;
    }
    EXPECT_EQ(request->batchIndex, round + 1);
    EXPECT_EQ(session.finalSummary(), std::nullopt);
    current.summaryProgress = session.record(summarizer(*request, {}));
    EXPECT_NO_THROW(ActivityRecordValidation::validate(current));
    current = stored(current);
  }
  ASSERT_TRUE(resumed);
  EXPECT_EQ(ActivityWire::encode(present(resumed)), ActivityWire::encode(expected));
  EXPECT_EQ(present(present(resumed).processing).batches, batches);
}

TEST_F(SummarySessionTest, TheSummaryIsValidAndHoldsOnlyCapturedStatements) {
  const ActivitySummary summary = unbroken();
  ActivitySegment withSummary = segment;
  withSummary.summary = summary;
  EXPECT_NO_THROW(ActivityRecordValidation::validate(withSummary));
  // It fits one answer line and one stored record.
  const auto answer = ActivityWire::encode(summary);
  EXPECT_LE(static_cast<std::int64_t>(answer.size()), ActivityRecorderEvent::maximumLineBytes);
  EXPECT_NO_THROW(
      ActivityRecordValidation::validateEncodedBytes(static_cast<std::int64_t>(TessarynJSON::encode(summary).size())));

  const auto& details = present(summary.details);
  const auto& retained = present(details.retainedDetails);
  ASSERT_FALSE(retained.empty());
  for (const auto& detail : retained) {
    EXPECT_NE(capturedText(segment, detail.sourceObservationIDs).find(detail.text), std::string::npos) << detail.text;
    EXPECT_FALSE(isInterfaceText(detail.text)) << detail.text;
  }
  const auto& entries = present(details.recallEntries);
  for (const auto& entry : entries) {
    if (!ActivityRecall::isContentKind(entry.kind)) continue;
    ASSERT_TRUE(entry.text.starts_with(ActivityRecall::statementPrefix));
    const std::string statement(ActivityStory::statementText(entry.text));
    EXPECT_NE(capturedText(segment, entry.observationIDs).find(statement), std::string::npos) << statement;
    EXPECT_FALSE(isInterfaceText(statement)) << statement;
  }
  for (const auto& line : WorkSegment::interfaceLines()) {
    EXPECT_EQ(summary.text.find("— " + line + "\n"), std::string::npos) << line;
  }
}

TEST_F(SummarySessionTest, ASegmentWithoutStatementsNeedsNoModel) {
  // Only focus moves: classified coverage, and nothing a model would have to judge.
  ActivitySegment gestures = segment;
  gestures.observations.resize(6);
  for (auto& observation : gestures.observations) {
    observation.text.clear();
    observation.textEvidence = ActivityTextEvidence{};
    for (auto& interaction : present(observation.interactions)) interaction.payload.reset();
  }
  ActivitySummarySession session(gestures, std::nullopt, {}, std::nullopt, clock);
  EXPECT_EQ(session.nextRequest(), std::nullopt);
  EXPECT_EQ(session.record(summarizer(ActivitySummaryRequest{}, {})), std::nullopt);
  const auto summary = present(session.finalSummary());
  EXPECT_EQ(summary.model, "Local evidence continuity (no model)");
  EXPECT_EQ(present(summary.processing).batches, 0);
  EXPECT_TRUE(present(summary.details).recallEntries);
}

TEST_F(SummarySessionTest, StoredProgressOfAnotherPlanStartsAgain) {
  ActivitySummarySession first(segment, std::nullopt, {}, std::nullopt, clock);
  ActivitySegment current = segment;
  current.summaryProgress = first.record(summarizer(present(first.nextRequest()), {}));
  present(current.summaryProgress).planKey = "activity-summary-v18-1";
  ActivitySummarySession second(current, std::nullopt, {}, std::nullopt, clock);
  EXPECT_EQ(present(second.nextRequest()).batchIndex, 1);

  present(current.summaryProgress).planKey = present(first.work()).plan.key;
  present(current.summaryProgress).completedBatches = 0;
  ActivitySummarySession third(current, std::nullopt, {}, std::nullopt, clock);
  EXPECT_EQ(present(third.nextRequest()).batchIndex, 1);
}

TEST_F(SummarySessionTest, AStopBeforeABatchCancelsTheRun) {
  std::stop_source stop;
  ActivitySummarySession session(segment, std::nullopt, {}, std::nullopt, clock);
  std::int64_t stored = 0;
  EXPECT_THROW(session.run(
                   [&](const ActivitySummaryRequest& request, std::stop_token token) {
                     stop.request_stop();
                     return summarizer(request, std::move(token));
                   },
                   [&](const ActivitySummaryProgress&) { stored += 1; }, stop.get_token()),
               Cancelled);
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(present(session.nextRequest()).batchIndex, 2);
}

}  // namespace
}  // namespace tessaryn
