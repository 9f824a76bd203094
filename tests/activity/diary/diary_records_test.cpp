#include <gtest/gtest.h>

#include <cmath>

#include "support/diary_fixtures.hpp"
#include "support/present.hpp"
#include "support/wire_round_trip.hpp"
#include "tessaryn/activity/diary/diary_child.hpp"
#include "tessaryn/activity/diary/diary_level.hpp"
#include "tessaryn/activity/diary/diary_request.hpp"
#include "tessaryn/activity/diary/diary_response.hpp"

namespace tessaryn {
namespace {

using testing::expectWireRoundTrip;
using testing::failsToDecode;

constexpr std::string_view uuid = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

std::string factJSON(std::string_view extra = "") {
  return std::string(R"({"id":"f1",)") + std::string(extra) +
         R"("observationIDs":[],"observedAt":)"
         R"("2026-01-02T09:00:00.000Z","periodIDs":[],"sourceReferenceIDs":[],"subject":"S","text":"T"})";
}

TEST(ActivityDiaryLevel, AlignsPeriodsToTheEpochInUtc) {
  const struct {
    ActivityDiaryLevel level;
    const char* date;
    const char* start;
    const char* id;
  } cases[] = {
      {ActivityDiaryLevel::tenMinutes, "2025-12-31T23:59:59.5Z", "2025-12-31T23:50:00.000Z", "10min-1767225000"},
      {ActivityDiaryLevel::day, "2026-01-02T07:30:00Z", "2026-01-02T00:00:00.000Z", "day-1767312000"},
      {ActivityDiaryLevel::tenMinutes, "1969-12-31T23:59:59Z", "1969-12-31T23:50:00.000Z", "10min--600"},
  };
  for (const auto& c : cases) {
    const Date date = testing::present(parseISO8601(c.date));
    EXPECT_EQ(iso8601Text(periodStart(c.level, date)), c.start) << c.date;
    EXPECT_EQ(periodID(c.level, date), c.id) << c.date;
  }
  EXPECT_EQ(periodID(ActivityDiaryLevel::tenMinutes, Date::fromSecondsSince1970(1e12 + 600)), "10min-invalid");
  EXPECT_EQ(periodID(ActivityDiaryLevel::day, Date::fromSecondsSince1970(-1e12 - 1)), "day-invalid");
  EXPECT_EQ(periodID(ActivityDiaryLevel::day, Date::fromSecondsSince1970(std::nan(""))), "day-invalid");
  EXPECT_EQ(periodSeconds(ActivityDiaryLevel::day), 86400);
  EXPECT_EQ(title(ActivityDiaryLevel::tenMinutes), "10 minutes");
}

TEST(ActivityDiaryRecords, CodeTheLevelByItsRawValueOnly) {
  const auto request = [](std::string_view level) {
    return R"({"candidates":[],"id":"d","level":")" + std::string(level) + R"(","revision":"r"})";
  };
  EXPECT_EQ(expectWireRoundTrip<ActivityDiaryRequest>(request("10min")).level, ActivityDiaryLevel::tenMinutes);
  EXPECT_EQ(expectWireRoundTrip<ActivityDiaryRequest>(request("day")).level, ActivityDiaryLevel::day);
  for (const char* level : {"hour", "10 minutes", "tenMinutes"}) {
    EXPECT_TRUE(failsToDecode<ActivityDiaryRequest>(request(level))) << level;
  }
}

TEST(ActivityDiaryRecords, LeaveAbsentOptionalsOutAndRequireTheRest) {
  const auto fact = expectWireRoundTrip<ActivityDiaryFact>(factJSON());
  EXPECT_FALSE(fact.lastObservedAt);
  EXPECT_FALSE(fact.evidenceBasis);
  std::string noPeriods = factJSON();
  noPeriods.erase(noPeriods.find(R"("periodIDs":[],)"), 15);
  EXPECT_TRUE(failsToDecode<ActivityDiaryFact>(noPeriods));
  EXPECT_TRUE(failsToDecode<ActivityDiaryFact>(factJSON(R"("evidenceBasis":"screen",)")));
  EXPECT_TRUE(failsToDecode<ActivityDiaryFact>(factJSON(R"("workRole":null,"subject":null,)")));

  const auto request =
      expectWireRoundTrip<ActivityDiaryRequest>(R"({"candidates":[],"id":"d","level":"day","revision":"r"})");
  EXPECT_FALSE(request.cachedPackets || request.narrative || request.timeline || request.context ||
               request.sourceReferences || request.missingSummaries || request.omittedFacts);
  EXPECT_TRUE(failsToDecode<ActivityDiaryRequest>(R"({"id":"d","level":"day","revision":"r"})"));
  expectWireRoundTrip<ActivityDiaryChild>(R"({"complete":true,"id":"c","revision":"r","sourceReferenceIDs":[]})");
}

TEST(ActivityDiaryRecords, CompareListsInOrder) {
  auto first = TessarynJSON::decode<ActivityDiaryFact>(factJSON());
  first.periodIDs = {testing::present(Uuid::parse(uuid)), Uuid()};
  auto second = first;
  std::swap(second.periodIDs[0], second.periodIDs[1]);
  EXPECT_NE(first, second);
}

TEST(ActivityDiaryRecords, BuildFactsChildrenAndCandidates) {
  const auto fact = ActivityDiaryFact::make("f1", "Captured statement: It failed.",
                                            std::string(150, 'a') + " " + std::string(60, 'b'), testing::morning(), {},
                                            {}, {"src-1"});
  EXPECT_EQ(fact.subject, std::string(150, 'a') + "\u2026");
  EXPECT_FALSE(fact.workRole || fact.discoveryReferenceIDs || fact.evidenceBasis || fact.sourceDocumentID ||
               fact.lastObservedAt);

  auto seen = fact;
  seen.periodIDs = {testing::present(Uuid::parse(uuid))};
  seen.discoveryReferenceIDs = std::vector<std::string>{"src-2"};
  seen.evidenceBasis = ActivityEvidenceBasis::draft;
  const auto candidate = ActivityDiaryCandidate::of(seen);
  EXPECT_EQ(candidate.sourceReferenceIDs, std::vector<std::string>{"src-1"});
  EXPECT_EQ(candidate.evidenceBasis, ActivityEvidenceBasis::draft);
  EXPECT_EQ(candidate.subject, fact.subject);
  const auto empty = ActivityDiaryCandidate::of(testing::diaryFact("f2", "T"));
  EXPECT_NE(ActivityWire::encode(empty).find(R"("sourceReferenceIDs":[])"), std::string::npos);

  const auto child = ActivityDiaryChild::make("c", "r", false, std::nullopt);
  EXPECT_EQ(ActivityWire::encode(child), R"({"complete":false,"id":"c","revision":"r"})");
}

TEST(ActivityDiaryResponse, StartsWithTheRevisionAndTheChosenFactsOnly) {
  EXPECT_EQ(ActivityWire::encode(ActivityDiaryResponse::make("r7", {})), R"({"factIDs":[],"revision":"r7"})");
  auto response = ActivityDiaryResponse::make("r7", {"f1"});
  response.processingFailure = ActivityProcessingFailure(ActivityProcessingFailure::Code::contextLimit);
  response.moreWork = true;
  response.cachedPackets = std::vector<ActivityMemoryPacket>{{"k", {}}};
  const auto text = ActivityWire::encode(response);
  EXPECT_NE(text.find(R"("processingFailure":{"code":"contextLimit"})"), std::string::npos);
  EXPECT_EQ(TessarynJSON::decode<ActivityDiaryResponse>(text), response);
}

}  // namespace
}  // namespace tessaryn
