#include <gtest/gtest.h>

#include "support/wire_round_trip.hpp"
#include "tessaryn/activity/blocks/app_diagnostic.hpp"
#include "tessaryn/activity/blocks/capture_part.hpp"
#include "tessaryn/activity/blocks/excerpt_candidate.hpp"
#include "tessaryn/activity/blocks/recall_entry.hpp"
#include "tessaryn/activity/blocks/text_evidence.hpp"

namespace tessaryn {
namespace {

using testing::expectWireRoundTrip;
using testing::failsToDecode;

constexpr std::string_view anID = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

TEST(ActivityBlockCoding, MinimalRecordsKeepTheirBytes) {
  expectWireRoundTrip<ActivityTextBounds>(R"({"height":0.25,"width":0.5,"x":0,"y":0.125})");
  expectWireRoundTrip<ActivityTextFragment>(
      R"({"blockID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","count":2,"index":1})");
  expectWireRoundTrip<ActivityCapturePart>(
      R"({"captureID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","count":3,"index":0})");
  const auto block = expectWireRoundTrip<ActivityTextBlock>(
      R"({"group":0,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","region":2,"source":"localOCR","text":"Hello"})");
  EXPECT_EQ(block.region, ActivityContentRegion::main);
  EXPECT_FALSE(block.documentContext || block.fragment || block.bounds || block.confidence);
  expectWireRoundTrip<ActivityTextEvidence>(
      R"({"blocks":[],"incomplete":false,"omittedBlocks":0,"omittedCharacters":0})");
  expectWireRoundTrip<ActivityCaptureDiagnostics>(
      R"({"capturedCharacters":0,"capturedUTF8Bytes":0,"childPages":0,"duplicateNodes":0,"elapsedMilliseconds":0,)"
      R"("excludedSubtrees":0,"fragmentCharacters":0,"knownOmittedCharacters":0,"ocrRejectedLines":0,)"
      R"("reasons":["unreadableChildren"],"unknownCoverageGaps":1,"visitedNodes":0})");
  expectWireRoundTrip<ActivityCaptureMetrics>(
      R"({"bounded":false,"missingGeometry":0,"readableNodes":0,"skippedSubtrees":0,"textCandidates":0,)"
      R"("visitedNodes":0})");
  expectWireRoundTrip<ActivityOCRDiagnostics>(
      R"({"cropHeight":1,"cropWidth":1,"cropX":0,"cropY":0,"meanConfidence":0.5,"pixelHeight":10,"pixelWidth":10,)"
      R"("recognizedLines":2,"region":"main","rejectedLines":1})");
  expectWireRoundTrip<ActivityOCRAttempt>(
      R"({"checkedNodes":0,"elapsedMilliseconds":12,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
      R"("stage":"masking","timestamp":"2024-05-01T12:34:56.789Z"})");
  expectWireRoundTrip<ActivityAppDiagnostic>(
      R"({"appName":"Notes","bundleID":"com.apple.Notes","checkedAt":"2024-05-01T12:34:56.000Z",)"
      R"("reason":"ocrWaiting"})");
  expectWireRoundTrip<ActivityRetainedDetail>(R"({"sourceObservationIDs":[],"text":"Kept."})");
  expectWireRoundTrip<ActivityRecallEntry>(
      R"({"kind":"content","observationIDs":["E621E1F8-C36C-495A-93FC-0C247A3E6E5F"],)"
      R"("observedAt":"2024-05-01T12:34:56.000Z","subject":"Notes","text":"Kept."})");
  expectWireRoundTrip<ActivityExcerptCandidate>(
      R"({"appName":"Notes","detail":{"sourceObservationIDs":[],"text":"Kept."},"id":"E1","subject":"Notes"})");
}

TEST(ActivityBlockCoding, OptionalFieldsAreWrittenOnlyWhenPresent) {
  ActivityTextBlock block;
  block.id = Uuid::parse(anID).value_or(Uuid());
  block.text = "Hi";
  block.confidence = 0.0;
  block.documentContext = ActivityDocumentContext{"doc", "Doc", std::nullopt};
  EXPECT_EQ(ActivityWire::encode(block),
            R"({"confidence":0,"documentContext":{"id":"doc","title":"Doc"},"group":0,)"
            R"("id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","region":1,"source":"accessibility","text":"Hi"})");
}

TEST(ActivityBlockCoding, RefusesWhatTheRecordsCannotHold) {
  const std::string block =
      R"({"group":0,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","source":"accessibility","text":"x",)";
  EXPECT_TRUE(failsToDecode<ActivityTextBlock>(block + R"("region":3})"));
  EXPECT_TRUE(failsToDecode<ActivityTextBlock>(block + R"("region":"main"})"));
  EXPECT_TRUE(failsToDecode<ActivityTextBlock>(
      R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","region":0,"source":"accessibility","text":"x"})"));
  EXPECT_TRUE(failsToDecode<ActivityTextBlock>(
      R"({"group":0,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","region":0,"source":"Accessibility","text":"x"})"));
  EXPECT_TRUE(failsToDecode<ActivityTextBounds>(R"({"height":0.25,"width":0.5,"x":0})"));
  EXPECT_TRUE(failsToDecode<ActivityAppDiagnostic>(
      R"({"appName":"N","bundleID":"b","checkedAt":"2024-05-01T12:34:56Z","reason":"Capturing"})"));
  EXPECT_TRUE(failsToDecode<ActivityCaptureDiagnostics>(R"({"reasons":[]})"));
}

TEST(ActivityBlockCoding, ReadsNullAndUnknownKeysAsAbsent) {
  const auto block = TessarynJSON::decode<ActivityTextBlock>(
      R"({"bounds":null,"extra":[1,2],"group":4,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","region":0,)"
      R"("source":"accessibility","text":"x"})");
  EXPECT_FALSE(block.bounds);
  EXPECT_EQ(block.group, 4);
  EXPECT_EQ(block.region, ActivityContentRegion::navigation);
}

}  // namespace
}  // namespace tessaryn
