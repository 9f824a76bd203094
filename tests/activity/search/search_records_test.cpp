#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/present.hpp"
#include "support/wire_round_trip.hpp"
#include "tessaryn/activity/search/memory_recall.hpp"
#include "tessaryn/activity/search/search_detail.hpp"
#include "tessaryn/activity/search/search_hit.hpp"
#include "tessaryn/activity/search/search_page.hpp"
#include "tessaryn/activity/search/search_query.hpp"
#include "tessaryn/activity/search/search_read.hpp"
#include "tessaryn/activity/search/search_status.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"

namespace tessaryn {
namespace {

using testing::expectWireRoundTrip;
using testing::failsToDecode;

const std::string revision(64, 'a');
const Date nine = *parseISO8601("2026-01-02T09:00:00Z");
const Date ten = *parseISO8601("2026-01-02T10:00:00Z");

const std::string anchorJSON = R"({"detail":3,"key":"2024-02-29|UTC","kind":"day","revision":")" + revision + R"("})";
const std::string hitJSON = R"({"anchor":)" + anchorJSON +
                            R"(,"appNames":["Mail"],"coverageComplete":true,"endedAt":"2026-01-02T10:00:00.000Z",)"
                            R"("evidenceAvailable":false,"excerpt":"E",)"
                            R"("openURL":"tessaryn:\/\/activity\/day?id=2024-02-29%7CUTC&revision=)" +
                            revision +
                            R"(&detail=3","startedAt":"2026-01-02T09:00:00.000Z","summaryMissing":false,"title":"T"})";

std::vector<std::string> numbered(std::string_view stem, int count) {
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) texts.push_back(std::string(stem) + std::to_string(i));
  return texts;
}

bool passes(const ActivitySearchQuery& query) {
  try {
    query.validate();
    return true;
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.kind(), TessarynError::Kind::configuration);
    EXPECT_STREQ(error.what(),
                 "Configuration error: Invalid Activity query. Use at most 160 characters, 1–50 results, and an "
                 "increasing date range.");
    return false;
  }
}

TEST(ActivitySearchQuery, ChecksEveryRuleAtItsLimit) {
  const auto with = [](auto change) {
    ActivitySearchQuery query;
    query.limit = 10;
    change(query);
    return query;
  };
  std::string emoji;
  for (int i = 0; i < 100; ++i) emoji += "\U0001F600";
  const struct {
    const char* rule;
    ActivitySearchQuery query;
    bool valid;
  } cases[] = {
      {"empty query", with([](auto&) {}), true},
      {"160 units", with([](auto& q) { q.query = std::string(160, 'q'); }), true},
      {"161 units", with([](auto& q) { q.query = std::string(161, 'q'); }), false},
      {"100 emoji", with([&](auto& q) { q.query = emoji; }), false},
      {"All", with([](auto& q) { q.kind = "All"; }), false},
      {"periods", with([](auto& q) { q.kind = "periods"; }), false},
      {"period", with([](auto& q) { q.kind = "period"; }), true},
      {"limit 0", with([](auto& q) { q.limit = 0; }), false},
      {"limit 1", with([](auto& q) { q.limit = 1; }), true},
      {"limit 50", with([](auto& q) { q.limit = 50; }), true},
      {"limit 51", with([](auto& q) { q.limit = 51; }), false},
      {"10min diary", with([](auto& q) { q.kind = "diary", q.diaryLevel = ActivityDiaryLevel::tenMinutes; }), true},
      {"10min all", with([](auto& q) { q.diaryLevel = ActivityDiaryLevel::tenMinutes; }), false},
      {"day diary", with([](auto& q) { q.kind = "diary", q.diaryLevel = ActivityDiaryLevel::day; }), false},
      {"no level diary", with([](auto& q) { q.kind = "diary"; }), true},
      {"app 255", with([](auto& q) { q.appID = std::string(255, 'a'); }), true},
      {"app 256", with([](auto& q) { q.appID = std::string(256, 'a'); }), false},
      {"cursor 4096", with([](auto& q) { q.cursor = std::string(4096, 'c'); }), true},
      {"cursor 4097", with([](auto& q) { q.cursor = std::string(4097, 'c'); }), false},
      {"from = before", with([](auto& q) { q.from = nine, q.before = nine; }), false},
      {"from > before", with([](auto& q) { q.from = ten, q.before = nine; }), false},
      {"from < before", with([](auto& q) { q.from = nine, q.before = ten; }), true},
      {"from alone", with([](auto& q) { q.from = ten; }), true},
      {"before alone", with([](auto& q) { q.before = nine; }), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(passes(c.query), c.valid) << c.rule;
  }
}

TEST(ActivitySearchDetail, MakeCutsToTheLimitsInCharacters) {
  const std::string accented = "e\u0301";  // one character of three bytes
  std::string longText;
  for (int i = 0; i < 7000; ++i) longText += accented;
  const std::vector<Uuid> captures(70, Uuid::random());
  const auto make = [&](std::string_view text, std::int64_t limit, std::optional<std::string> topic) {
    return ActivitySearchDetail::make(1, text, std::nullopt, captures, numbered("app", 70), numbered("App ", 70), nine,
                                      std::move(topic), limit);
  };
  EXPECT_EQ(make("text", -5, std::nullopt).text, "");
  const auto capped = make(longText, 10000, std::string(250, 't'));
  EXPECT_EQ(capped.text.size(), 6000 * accented.size());
  EXPECT_EQ(capped.topic, std::string(200, 't'));
  EXPECT_EQ(capped.captureIDs.size(), 64u);
  EXPECT_EQ(capped.appIDs, numbered("app", 64));
  EXPECT_EQ(capped.appNames, numbered("App ", 64));
  EXPECT_EQ(make(longText, 3, std::nullopt).text, accented + accented + accented);
  EXPECT_FALSE(capped.sourceFactIDs || capped.evidenceBasis || capped.workRole || capped.sourcePeriodIDs ||
               capped.discoveryReferenceIDs || capped.sourceReferenceIDs);
}

TEST(ActivitySearchDetail, RoundTripsAndRefusesUnknownRoles) {
  const std::string minimal = R"({"appIDs":[],"appNames":[],"captureIDs":[],"id":4,"text":"T"})";
  const auto detail = expectWireRoundTrip<ActivitySearchDetail>(minimal);
  EXPECT_FALSE(detail.periodID);
  const auto full = expectWireRoundTrip<ActivitySearchDetail>(
      R"({"appIDs":["a"],"appNames":["A"],"captureIDs":["E621E1F8-C36C-495A-93FC-0C247A3E6E5F"],)"
      R"("discoveryReferenceIDs":["d"],"evidenceBasis":"draft","id":4,"observedAt":"2026-01-02T09:00:00.000Z",)"
      R"("periodID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","sourceFactIDs":["f"],)"
      R"("sourcePeriodIDs":["E621E1F8-C36C-495A-93FC-0C247A3E6E5F"],"sourceReferenceIDs":["r"],)"
      R"("text":"T","topic":"P","workRole":"decision"})");
  EXPECT_EQ(full.workRole, ActivityWorkRole::decision);
  EXPECT_TRUE(failsToDecode<ActivitySearchDetail>(R"({"appIDs":[],"appNames":[],"captureIDs":[],"id":4})"));
  EXPECT_TRUE(failsToDecode<ActivitySearchDetail>(
      R"({"appIDs":[],"appNames":[],"captureIDs":[],"id":4,"text":"T","workRole":"chat"})"));
  EXPECT_TRUE(failsToDecode<ActivitySearchDetail>(
      R"({"appIDs":[],"appNames":[],"captureIDs":[],"evidenceBasis":"seen","id":4,"text":"T"})"));
}

TEST(ActivitySearchHit, WritesItsLinkAndDerivesItOnReading) {
  const auto hit = expectWireRoundTrip<ActivitySearchHit>(hitJSON);
  EXPECT_EQ(hit.openURL(), hit.anchor.url());
  std::string lying = hitJSON;
  lying.replace(lying.find("tessaryn:"), 9, "https:");
  EXPECT_EQ(TessarynJSON::decode<ActivitySearchHit>(lying), hit);
  std::string withoutLink = hitJSON;
  withoutLink.erase(withoutLink.find(R"("openURL")"),
                    withoutLink.find(R"("startedAt")") - withoutLink.find(R"("openURL")"));
  EXPECT_EQ(TessarynJSON::decode<ActivitySearchHit>(withoutLink), hit);
  std::string withoutTitle = hitJSON;
  withoutTitle.erase(withoutTitle.find(R"(,"title":"T")"), 12);
  EXPECT_TRUE(failsToDecode<ActivitySearchHit>(withoutTitle));

  const auto made = ActivitySearchHit::make(hit.anchor, "T", "E", nine, ten, numbered("App ", 65), false, true, false);
  EXPECT_EQ(made.appNames, numbered("App ", 64));
}

TEST(ActivitySearchPage, IsTruncatedExactlyWhenAContinuationFollows) {
  EXPECT_TRUE(ActivitySearchPage::make({}, "next", {}).truncated);
  EXPECT_FALSE(ActivitySearchPage::make({}, std::nullopt, {}).truncated);
  const auto page =
      expectWireRoundTrip<ActivitySearchPage>(R"({"notices":["n"],"results":[)" + hitJSON + R"(],"truncated":true})");
  EXPECT_FALSE(page.next);
  EXPECT_TRUE(page.truncated);
  EXPECT_TRUE(failsToDecode<ActivitySearchPage>(R"({"notices":[],"results":[]})"));
}

TEST(ActivitySearchStatus, RoundTripsAndRequiresEveryField) {
  const std::string status =
      R"({"agentAccess":true,"apps":[{"id":"org.mail","name":"Mail"}],"available":true,"days":2,)"
      R"("incompleteDays":1,"missingSummaries":0,"notices":[],"periods":9})";
  EXPECT_EQ(expectWireRoundTrip<ActivitySearchStatus>(status).apps.at(0).name, "Mail");
  EXPECT_TRUE(failsToDecode<ActivitySearchStatus>(R"({"agentAccess":true,"apps":[],"available":true})"));
}

TEST(ActivitySearchRead, EncodesOnlyTheFieldsItHolds) {
  const auto hit = TessarynJSON::decode<ActivitySearchHit>(hitJSON);
  const auto read = ActivitySearchRead::make(hit, {}, 0, 20, {"fresh"});
  const std::string expected =
      R"({"details":[],"hit":)" + hitJSON + R"(,"nextOffset":20,"notices":["fresh"],"totalDetails":0})";
  EXPECT_EQ(ActivityWire::encode(read), expected);
  EXPECT_EQ(expectWireRoundTrip<ActivitySearchRead>(expected), read);
  EXPECT_EQ(ActivityWire::encode(ActivitySearchRead::make(hit, {}, 0, std::nullopt, {})),
            R"({"details":[],"hit":)" + hitJSON + R"(,"notices":[],"totalDetails":0})");
  EXPECT_TRUE(failsToDecode<ActivitySearchRead>(R"({"hit":)" + hitJSON + R"(,"notices":[],"totalDetails":0})"));

  const auto layered = expectWireRoundTrip<ActivitySearchRead>(
      R"({"details":[],"hit":)" + hitJSON +
      R"(,"notices":[],"sectionID":"s1","topics":[{"id":"s1","itemCount":2,"title":"Work"}],"totalDetails":0,)"
      R"("totalItems":2,"view":"index","workEpisodes":[{"discoveryReferenceIDs":[],"eventKinds":["report"],)"
      R"("factIDs":["f1"],"id":"episode-0","lastObservedAt":"2026-01-02T10:00:00.000Z","omittedFacts":0,)"
      R"("scopeVerified":false,"sourceReferenceIDs":[],"startedAt":"2026-01-02T09:00:00.000Z","subject":"S",)"
      R"("visiblePrompts":[]}]})");
  EXPECT_EQ(testing::present(layered.topics).at(0).itemCount, 2);
  EXPECT_EQ(testing::present(layered.workEpisodes).at(0).id, "episode-0");
}

TEST(ActivityMemoryTopic, ComparesEveryField) {
  EXPECT_NE((ActivityMemoryTopic{"s1", "Work", 2}), (ActivityMemoryTopic{"s1", "Work", 3}));
  EXPECT_EQ((ActivityMemoryTopic{"s1", "Work", 2}), (ActivityMemoryTopic{"s1", "Work", 2}));
}

TEST(ActivityMemoryRecall, RoundTripsEntriesInOrder) {
  const auto entry = [](std::string_view id, std::string_view extra = "") {
    return R"({"appNames":["Mail"],"coverageComplete":true,"description":"D","endedAt":"2026-01-02T10:00:00.000Z",)" +
           std::string(extra) + R"("id":")" + std::string(id) +
           R"(","level":"10min","memoryAvailable":false,"model":"m","openURL":"tessaryn:\/\/activity\/diary",)"
           R"("revision":"r","startedAt":"2026-01-02T09:00:00.000Z","title":"T"})";
  };
  const auto minimal = expectWireRoundTrip<ActivityMemoryRecallEntry>(entry("10min-0"));
  EXPECT_FALSE(minimal.summary || minimal.sections || minimal.children || minimal.indexThrough);
  EXPECT_EQ(minimal, ActivityMemoryRecallEntry::make("10min-0", "r", "10min", nine, ten, {"Mail"}, true, false, "T",
                                                     "D", "m", "tessaryn://activity/diary"));
  const auto full = TessarynJSON::decode<ActivityMemoryRecallEntry>(
      entry("day-0", R"("archiveFinalized":true,"entities":[{"factIDs":["f"],"meaning":"M","name":"N"}],)"
                     R"("openItems":[{"factIDs":["f"],"text":"I"}],"priorContext":"P",)"
                     R"("sections":[{"heading":"H","items":[]}],"summary":"S","totalChildren":0,)"));
  EXPECT_EQ(testing::present(full.entities).at(0).name, "N");
  EXPECT_EQ(full.summary, "S");
  EXPECT_EQ(TessarynJSON::decode<ActivityMemoryRecallEntry>(ActivityWire::encode(full)), full);
  for (const std::string_view key : {R"("model":"m",)", R"("openURL":"tessaryn:\/\/activity\/diary",)"}) {
    std::string missing = entry("x");
    missing.erase(missing.find(key), key.size());
    EXPECT_TRUE(failsToDecode<ActivityMemoryRecallEntry>(missing)) << key;
  }
  const auto page = expectWireRoundTrip<ActivityMemoryRecallPage>(R"({"entries":[)" + entry("b") + "," + entry("a") +
                                                                  R"(],"notices":[]})");
  EXPECT_FALSE(page.next);
  EXPECT_EQ(page.entries.at(0).id, "b");
  EXPECT_EQ(page.entries.at(1).id, "a");
}

}  // namespace
}  // namespace tessaryn
