#include <gtest/gtest.h>

#include "support/wire_round_trip.hpp"
#include "tessaryn/activity/records/helper_failure_response.hpp"
#include "tessaryn/activity/records/recorder_command.hpp"
#include "tessaryn/activity/records/recorder_event.hpp"
#include "tessaryn/activity/records/summary_request.hpp"

namespace tessaryn {
namespace {

using testing::expectWireRoundTrip;
using testing::failsToDecode;

constexpr std::string_view observation =
    R"({"appName":"Notes","bundleID":"com.apple.Notes","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
    R"("text":"Hello","timestamp":"2024-05-01T12:00:00.000Z","windowTitle":"List"})";

std::string segmentWith(std::string_view members) {
  return R"({"endedAt":"2024-05-01T12:00:00.000Z","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
         R"("isComplete":true,"observations":[)" +
         std::string(observation) + R"(],"rawExpired":false,"startedAt":"2024-05-01T12:00:00.000Z")" +
         std::string(members) + "}";
}

constexpr std::string_view summary =
    R"J({"category":"app activity","generatedAt":"2024-05-01T12:10:00.000Z","model":"Local app attribution (no model)",)J"
    R"("text":"Notes.","title":"Activity in Notes"})";

TEST(ActivityRecordCoding, MinimalRecordsKeepTheirBytes) {
  expectWireRoundTrip<ActivityObservation>(observation);
  expectWireRoundTrip<ActivitySegment>(segmentWith(""));
  expectWireRoundTrip<ActivitySummary>(summary);
  expectWireRoundTrip<ActivitySummaryDetails>(R"({"context":"","highlights":[],"limitations":""})");
  expectWireRoundTrip<ActivityInteraction>(
      R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","kind":"clipboardPaste","target":"Editor",)"
      R"("timestamp":"2024-05-01T12:00:00.000Z"})");
  expectWireRoundTrip<MyWordsPart>(
      R"({"appID":"com.apple.Notes","count":2,"data":"aGVsbG8=","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
      R"("index":0,"timestamp":"2024-05-01T12:00:00.000Z"})");
  expectWireRoundTrip<ActivityWorkContext>(
      R"({"appID":"a","blockIDs":[],"discoveryReferenceIDs":[],"id":"B-0","lastObservedAt":"2024-05-01T12:00:00.000Z",)"
      R"("observationIDs":[],"observedAt":"2024-05-01T12:00:00.000Z","role":"question","sourceReferenceIDs":[],)"
      R"("subject":"","text":"Why?"})");
  expectWireRoundTrip<ActivityPriorContext>(
      R"({"endedAt":"2024-05-01T12:00:00.000Z","segmentID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","text":"Before."})");
  expectWireRoundTrip<ActivitySummaryProcessing>(
      R"({"batches":0,"modelInputReduced":false,"observations":1,"omittedCharacters":0,"repeatedCharacters":0,)"
      R"("repeatedObservations":0,"submittedCharacters":5})");
  expectWireRoundTrip<ActivitySummaryProgress>(
      R"({"completedBatches":1,"modelInputReduced":false,"omittedCharacters":0,"planKey":"activity-summary-v19-1",)"
      R"("summary":)" +
      std::string(summary) + "}");
  expectWireRoundTrip<ActivitySummaryRequest>(R"({"batchCount":1,"batchIndex":1,"segment":)" + segmentWith("") + "}");
  expectWireRoundTrip<ActivityRecorderCommand>(R"({"action":"heartbeat"})");
  expectWireRoundTrip<ActivityRecorderEvent>(R"({"state":"paused"})");
}

TEST(ActivityRecordCoding, PresentOptionalsAreWrittenEvenWhenFalseOrEmpty) {
  auto value = TessarynJSON::decode<ActivityObservation>(observation);
  value.captureLimited = false;
  value.interactions = std::vector<ActivityInteraction>{};
  EXPECT_EQ(ActivityWire::encode(value),
            R"({"appName":"Notes","bundleID":"com.apple.Notes","captureLimited":false,)"
            R"("id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","interactions":[],"text":"Hello",)"
            R"("timestamp":"2024-05-01T12:00:00.000Z","windowTitle":"List"})");
  ActivitySummaryDetails limited, unset;
  limited.detailLimitReached = false;
  EXPECT_NE(limited, unset);
  EXPECT_NE(ActivityWire::encode(limited).find(R"("detailLimitReached":false)"), std::string::npos);
}

TEST(ActivityRecordCoding, RefusesMissingKeysAndUnknownNames) {
  std::string noText(observation);
  noText.erase(noText.find(R"("text":"Hello",)"), 15);
  EXPECT_TRUE(failsToDecode<ActivityObservation>(noText));
  std::string method(observation);
  method.insert(1, R"("captureMethod":"screenshot",)");
  EXPECT_TRUE(failsToDecode<ActivityObservation>(method));
  std::string noRawExpired = segmentWith("");
  noRawExpired.erase(noRawExpired.find(R"(,"rawExpired":false)"), 19);
  EXPECT_TRUE(failsToDecode<ActivitySegment>(noRawExpired));
  EXPECT_TRUE(failsToDecode<ActivitySegment>(segmentWith(R"(,"closeReason":"timeout")")));
  EXPECT_EQ(TessarynJSON::decode<ActivitySegment>(segmentWith(R"(,"closeReason":"byteLimit")")).closeReason,
            ActivitySegmentCloseReason::byteLimit);
  EXPECT_TRUE(failsToDecode<ActivitySummary>(R"({"category":"c","model":"m","text":"t","title":"t"})"));
  EXPECT_TRUE(failsToDecode<ActivitySummary>(
      R"({"category":"c","generatedAt":"2024-05-01T12:10:00Z","model":"m","text":"t","title":7})"));
  EXPECT_TRUE(failsToDecode<ActivitySummaryRequest>(R"({"batchCount":1,"segment":)" + segmentWith("") + "}"));
  EXPECT_TRUE(failsToDecode<ActivitySummaryProgress>(
      R"({"completedBatches":1,"omittedCharacters":0,"planKey":"k","summary":)" + std::string(summary) + "}"));
  EXPECT_TRUE(failsToDecode<ActivityRecorderEvent>(R"({"observation":null})"));
  EXPECT_TRUE(failsToDecode<ActivityRecorderCommand>(R"({"action":7})"));
  EXPECT_TRUE(failsToDecode<ActivityRecorderCommand>(R"({"action":"start","preferences":{"captureText":"no"}})"));
}

TEST(ActivityRecordCoding, ReadsNullsAsAbsentAndTakesValuesAsTheyStand) {
  const auto decoded = TessarynJSON::decode<ActivitySummary>(
      R"({"category":"c","details":null,"generatedAt":"2024-05-01T12:10:00Z","model":"m","note":"x",)"
      R"("text":")" +
      std::string(5000, 'a') + R"(","title":"t"})");
  EXPECT_FALSE(decoded.details);
  EXPECT_EQ(decoded.text.size(), 5000u);
  const auto command = TessarynJSON::decode<ActivityRecorderCommand>(
      R"({"action":"start","captureInterval":500,"preferences":{},"processingBusy":false,"wordsOnly":null})");
  EXPECT_EQ(command.captureInterval, 500);
  EXPECT_EQ(command.preferences, ActivityPreferences{});
  EXPECT_FALSE(command.wordsOnly);
}

TEST(ActivityProcessingFailureCoding, CarriesTheCodeByName) {
  const auto response = expectWireRoundTrip<ActivityHelperFailureResponse>(R"({"failure":{"code":"timedOut"}})");
  EXPECT_EQ(response.failure.code, ActivityProcessingFailure::Code::timedOut);
  EXPECT_EQ(ActivityWire::encode(ActivityHelperFailureResponse::forError(std::make_exception_ptr(std::bad_alloc()))),
            R"({"failure":{"code":"helperFailed"}})");
  EXPECT_TRUE(failsToDecode<ActivityProcessingFailure>(R"({"code":"TimedOut"})"));
  EXPECT_TRUE(failsToDecode<ActivityProcessingFailure>(R"({})"));
  EXPECT_TRUE(failsToDecode<ActivityHelperFailureResponse>(R"({})"));
  expectWireRoundTrip<ActivitySegment>(segmentWith(R"(,"summaryFailure":{"code":"noEvidence"})"));
}

}  // namespace
}  // namespace tessaryn
