#include "tessaryn/activity/scan/activity_buffer.hpp"

#include <gtest/gtest.h>

#include "support/present.hpp"

#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"

namespace tessaryn {
namespace {

using testing::present;

using Reason = ActivitySegmentCloseReason;

const Date start = Date::fromSecondsSince1970(1.7e9);

ActivityObservation observationAt(double seconds, std::string_view text = "Quarterly report draft") {
  return ActivityObservation::make(Uuid::random(), start + seconds, "com.example.editor", "Editor", "Report", text);
}

ActivityObservation withBlocks(ActivityObservation observation, int count, std::string_view text) {
  ActivityTextEvidence evidence;
  for (int index = 0; index < count; ++index) {
    ActivityTextBlock block;
    block.id = Uuid::random();
    block.text = text;
    evidence.blocks.push_back(block);
  }
  observation.textEvidence = evidence;
  return observation;
}

std::int64_t wireSize(const std::vector<ActivityObservation>& observations) {
  return static_cast<std::int64_t>(ActivityWire::encode(ActivitySegment::make(Uuid::random(), observations)).size());
}

TEST(ActivityBuffer, DropsARepeatWithoutEvidenceAndKeepsOneWithIt) {
  ActivityBuffer buffer;
  const auto first = observationAt(0);
  EXPECT_EQ(buffer.append(first), std::nullopt);
  EXPECT_EQ(buffer.append(first), std::nullopt);
  EXPECT_EQ(buffer.pendingCount(), 1u);

  const auto evidence = withBlocks(observationAt(1), 1, "Visible line");
  buffer.append(evidence);
  buffer.append(evidence);
  EXPECT_EQ(buffer.pendingCount(), 3u);

  ASSERT_TRUE(buffer.flush(Reason::captureBoundary));
  EXPECT_EQ(buffer.append(first), std::nullopt);  // the signature is forgotten by the flush
  EXPECT_EQ(buffer.pendingCount(), 1u);
}

TEST(ActivityBuffer, ClosesAtTheSixtyFifthObservation) {
  ActivityBuffer buffer;
  for (int index = 0; index < 64; ++index) {
    ASSERT_EQ(buffer.append(observationAt(index, "text " + std::to_string(index))), std::nullopt);
  }
  const Uuid openID = buffer.segmentID;
  EXPECT_EQ(present(buffer.pendingSegment()).id, openID);
  const auto closed = buffer.append(observationAt(64, "the next one"));
  ASSERT_TRUE(closed);
  EXPECT_EQ(present(closed).closeReason, Reason::observationLimit);
  EXPECT_TRUE(present(closed).isComplete);
  EXPECT_EQ(present(closed).id, openID);
  EXPECT_EQ(present(closed).observations.size(), 64u);
  EXPECT_EQ(buffer.pendingCount(), 1u);
  EXPECT_NE(buffer.segmentID, openID);
}

TEST(ActivityBuffer, ClosesWhenTheSpanReachesTenMinutesEitherWay) {
  ActivityBuffer buffer;
  buffer.append(observationAt(0, "a"));
  EXPECT_EQ(buffer.append(observationAt(599.9, "b")), std::nullopt);
  EXPECT_EQ(present(buffer.append(observationAt(600, "c"))).closeReason, Reason::duration);

  ActivityBuffer earlier;
  earlier.append(observationAt(300, "a"));
  EXPECT_EQ(present(earlier.append(observationAt(-300, "b"))).closeReason, Reason::duration);
}

TEST(ActivityBuffer, ClosesAtTheTextBudgetBeforeTheByteBudget) {
  ActivityBuffer buffer;
  const std::string line(1000, 'w');
  // 24 blocks of 1000 characters each: two observations pass 48000 characters, one does not.
  buffer.append(withBlocks(observationAt(0), 24, line));
  EXPECT_EQ(present(buffer.append(withBlocks(observationAt(1), 24, line))).closeReason, Reason::textLimit);
}

TEST(ActivityBuffer, MeasuresTheWireFormExactly) {
  const auto first = observationAt(0);
  auto second = observationAt(1, "other");
  second.windowID = "";
  const std::int64_t room = ActivityCaptureLimits::maximumSegmentBytes - wireSize({first, second});
  ASSERT_GT(room, 0);
  second.windowID = std::string(static_cast<std::size_t>(room), 'x');
  ASSERT_EQ(wireSize({first, second}), 98304);

  ActivityBuffer exact;
  exact.append(first);
  EXPECT_EQ(exact.append(second), std::nullopt);

  present(second.windowID).push_back('x');
  ActivityBuffer over;
  over.append(first);
  EXPECT_EQ(present(over.append(second)).closeReason, Reason::byteLimit);

  // A source reference halves the budget; an empty list does not.
  auto small = observationAt(1, "other");
  small.windowID = std::string(50000, 'x');
  small.sourceReferences = std::vector<ActivitySourceReference>{};
  ActivityBuffer emptyList;
  emptyList.append(first);
  EXPECT_EQ(emptyList.append(small), std::nullopt);
  present(small.sourceReferences).push_back(ActivitySourceReference{});
  ActivityBuffer referenced;
  referenced.append(first);
  EXPECT_EQ(present(referenced.append(small)).closeReason, Reason::byteLimit);
}

TEST(ActivityBuffer, NeverClosesASegmentTheStoreWouldRefuse) {
  // Many one-letter blocks: small on the wire, but each line of the stored form is indented.
  ActivityBuffer buffer;
  std::optional<ActivitySegment> closed;
  ActivityObservation next;
  for (int index = 0; index < 64 && !closed; ++index) {
    next = withBlocks(observationAt(index), 128, "a");
    closed = buffer.append(next);
  }
  ASSERT_TRUE(closed);
  EXPECT_EQ(present(closed).closeReason, Reason::byteLimit);
  EXPECT_LE(static_cast<std::int64_t>(TessarynJSON::encode(present(closed)).size()), 131072);
  auto trial = present(closed).observations;
  trial.push_back(next);
  EXPECT_LE(wireSize(trial), 98304) << "the wire budget alone would have kept it open";
}

TEST(ActivityBuffer, AppendsAnOversizedFirstObservationAndClosesItAwayNext) {
  ActivityBuffer buffer;
  auto huge = observationAt(0);
  huge.windowID = std::string(200000, 'x');
  EXPECT_EQ(buffer.append(huge), std::nullopt);
  const auto closed = buffer.append(observationAt(1, "a new sample"));
  ASSERT_TRUE(closed);
  EXPECT_EQ(present(closed).closeReason, Reason::byteLimit);
  EXPECT_EQ(present(closed).observations.size(), 1u);
}

TEST(ActivityBuffer, FlushingNothingChangesNothing) {
  ActivityBuffer buffer;
  const Uuid id = buffer.segmentID;
  EXPECT_EQ(buffer.flush(Reason::captureBoundary), std::nullopt);
  EXPECT_EQ(buffer.segmentID, id);
  EXPECT_EQ(buffer.pendingSegment(), std::nullopt);
}

}  // namespace
}  // namespace tessaryn
