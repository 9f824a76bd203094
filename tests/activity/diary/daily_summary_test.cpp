#include "tessaryn/activity/diary/daily_summary.hpp"

#include <gtest/gtest.h>

#include "support/diary_fixtures.hpp"
#include "support/wire_round_trip.hpp"
#include "tessaryn/activity/diary/cleanup_counts.hpp"
#include "tessaryn/activity/diary/page_cursor.hpp"
#include "tessaryn/activity/diary/storage_breakdown.hpp"

namespace tessaryn {
namespace {

using testing::expectWireRoundTrip;
using testing::failsToDecode;
using testing::morning;

const Uuid segment = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

TEST(ActivityDailyFact, CutsItsTextOnlyWhenMade) {
  const auto made = ActivityDailyFact::make("f1", "Topic", std::string(1300, 'x'), segment, {}, morning());
  EXPECT_EQ(made.text.size(), 1200u);
  EXPECT_EQ(ActivityWire::encode(made), R"({"id":"f1","observationIDs":[],"observedAt":"2026-01-02T09:00:00.000Z",)"
                                        R"("segmentID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","text":")" +
                                            std::string(1200, 'x') + R"(","topic":"Topic"})");
  const auto decoded = expectWireRoundTrip<ActivityDailyFact>(
      R"({"id":"f1","observationIDs":[],"observedAt":"2026-01-02T09:00:00.000Z",)"
      R"("segmentID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","text":")" +
      std::string(1300, 'x') + R"(","topic":"Topic"})");
  EXPECT_EQ(decoded.text.size(), 1300u);
}

TEST(ActivityDailySummary, KeepsItsFactsAndItsThreeStateFlags) {
  const auto made =
      ActivityDailySummary::make("2026-01-02|Europe/Berlin", morning(), "Europe/Berlin", {}, 3, 1, false, morning(60));
  const std::string minimal =
      R"({"coverageComplete":false,"day":"2026-01-02T09:00:00.000Z","facts":[],"generatedAt":)"
      R"("2026-01-02T09:01:00.000Z","id":"2026-01-02|Europe\/Berlin","missingSummaries":1,"sourceCount":3,)"
      R"("timeZoneID":"Europe\/Berlin"})";
  EXPECT_EQ(ActivityWire::encode(made), minimal);
  EXPECT_EQ(expectWireRoundTrip<ActivityDailySummary>(minimal), made);
  std::string noFacts = minimal;
  noFacts.erase(noFacts.find(R"("facts":[],)"), 11);
  EXPECT_TRUE(failsToDecode<ActivityDailySummary>(noFacts));

  auto finalized = made;
  finalized.archiveFinalized = false;
  EXPECT_NE(finalized, made);
  finalized.archiveFinalized = true;
  EXPECT_EQ(TessarynJSON::decode<ActivityDailySummary>(ActivityWire::encode(finalized)), finalized);

  auto remembered = made;
  ActivityMemory memory;
  memory.sections = {{"Topic", {{"One.", {"f1"}}}}};
  remembered.memory = memory;
  remembered.historicalAccounts =
      std::vector<ActivityHistoricalAccount>{{"h1", "Earlier.", memory, morning(), morning(1)}};
  auto changed = remembered;
  changed.memory->sections[0].items[0].factIDs = {"f2"};
  EXPECT_NE(changed, remembered);
  EXPECT_EQ(TessarynJSON::decode<ActivityDailySummary>(TessarynJSON::encode(remembered)), remembered);
}

TEST(ActivityDailySummary, CompanionRecords) {
  const ActivityStorageBreakdown empty;
  EXPECT_EQ(empty.databaseTotalBytes(), 0);
  EXPECT_FALSE(empty.oldest || empty.graceUntil);
  ActivityStorageBreakdown database;
  database.databaseBytes = 40;
  database.rollbackBytes = 2;
  EXPECT_EQ(database.databaseTotalBytes(), 42);
  expectWireRoundTrip<ActivityPageCursor>(
      R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","startedAt":"2026-01-02T09:00:00.000Z"})");
  EXPECT_TRUE(failsToDecode<ActivityPageCursor>(R"({"startedAt":"2026-01-02T09:00:00.000Z"})"));
}

}  // namespace
}  // namespace tessaryn
