#include <gtest/gtest.h>

#include "support/diary_fixtures.hpp"
#include "tessaryn/activity/diary/daily_summary.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

using testing::morning;

const Uuid segment = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const Uuid other = *Uuid::parse("00000000-0000-0000-0000-000000000009");

ActivityDailyFact dailyFact(std::string id, const std::string& text, double seconds = 0,
                            std::string topic = "Release") {
  return ActivityDailyFact::make(std::move(id), std::move(topic), text, segment, {other}, morning(seconds));
}

ActivityDailySummary summaryOf(std::vector<ActivityDailyFact> facts, std::string zone = "UTC",
                               Date day = Date::fromSecondsSince1970(1767312000)) {
  return ActivityDailySummary::make("2026-01-02", day, std::move(zone), std::move(facts), 1, 0, true, morning());
}

ActivityMemory memoryCiting(std::vector<std::string> factIDs) {
  ActivityMemory memory;
  memory.title = "Release";
  memory.description = "The release was prepared.";
  memory.summary = "Prepared the release.";
  memory.model = "m";
  memory.sections = {{"Release", {{"The build failed.", std::move(factIDs)}}}};
  return memory;
}

TEST(ActivityDailyFacts, TopicsAreCutAtAWordToTwoHundredCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {std::string(200, 'a'), std::string(200, 'a')},
      {"  " + std::string(198, 'a'), "  " + std::string(198, 'a')},
      {std::string(250, 'a'), std::string(199, 'a') + "…"},
      {" " + std::string(250, 'a'), "…"},
      {std::string(150, 'a') + "\n" + std::string(100, 'b'), std::string(150, 'a') + "…"},
  };
  for (const auto& [topic, subject] : cases) {
    const auto fact = dailyFact("f", "x", 0, topic).diaryFact();
    EXPECT_EQ(fact.subject, subject) << topic.size();
    EXPECT_LE(characterCount(fact.subject), 200u);
  }
}

TEST(ActivityDailyFacts, ConvertToDiaryFactsAndBack) {
  auto daily = dailyFact("f1", std::string(1100, 'x'));
  daily.workRole = ActivityWorkRole::decision;
  daily.lastObservedAt = morning(30);
  daily.discoveryReferenceIDs = std::vector<std::string>{"src-d"};
  auto diary = daily.diaryFact();
  EXPECT_EQ(diary.periodIDs, std::vector<Uuid>{segment});
  EXPECT_EQ(diary.observationIDs, std::vector<Uuid>{other});
  EXPECT_TRUE(diary.sourceReferenceIDs.empty());
  EXPECT_EQ(diary.workRole, ActivityWorkRole::decision);
  EXPECT_EQ(diary.lastObservedAt, morning(30));
  EXPECT_EQ(diary.discoveryReferenceIDs, daily.discoveryReferenceIDs);

  daily.sourcePeriodIDs = std::vector<Uuid>{};
  EXPECT_TRUE(daily.diaryFact().periodIDs.empty());

  diary.text = std::string(1500, 'y');
  diary.periodIDs.clear();
  const auto back = ActivityDailyFact::of(diary);
  EXPECT_EQ(back.segmentID, Uuid());
  EXPECT_EQ(back.text, std::string(1200, 'y'));
  EXPECT_EQ(back.sourcePeriodIDs, std::vector<Uuid>{});
  EXPECT_EQ(back.sourceReferenceIDs, std::vector<std::string>{});
  EXPECT_EQ(back.topic, "Release");
  EXPECT_FALSE(back.appIDs || back.appNames);

  diary.periodIDs = {other, segment};
  EXPECT_EQ(ActivityDailyFact::of(diary).segmentID, other);
}

TEST(ActivityDailySummaryText, FactsAreNumberedInTimeOrder) {
  const auto summary = summaryOf({dailyFact("b", "x", 5), dailyFact("a", "x", 5), dailyFact("c", "x", 1),
                                  dailyFact("a", "x", 9), dailyFact("d", "x", 0)});
  const auto numbers = summary.factNumbers();
  EXPECT_EQ(numbers, (std::map<std::string, std::int64_t, std::less<>>{{"d", 0}, {"c", 1}, {"a", 2}, {"b", 3}}));
  EXPECT_EQ(summary.diaryFacts().size(), 5u);
  EXPECT_EQ(summary.diaryFacts()[0].id, "b");
}

TEST(ActivityDailySummaryText, FactsOfOneTimeAreNumberedByTheirNormalizedIDs) {
  // "e" with a combining acute sorts before "f" by its bytes, but is the same text as "\u00E9".
  const std::string composed = "\u00E9";
  const std::string decomposed = "e\u0301";
  const auto summary = summaryOf({dailyFact(composed, "x", 5), dailyFact("f", "x", 5), dailyFact(decomposed, "x", 5)});
  EXPECT_EQ(summary.factNumbers(),
            (std::map<std::string, std::int64_t, std::less<>>{{"f", 0}, {composed, 1}, {decomposed, 2}}));
}

TEST(ActivityDailySummaryText, WithoutAMemoryTheOverviewQuotesTheFacts) {
  const auto shown = summaryOf({dailyFact("f", std::string(300, 'a'))}).overviewText();
  EXPECT_NE(shown.find(std::string(300, 'a')), std::string::npos);
  const auto replaced = summaryOf({dailyFact("f", std::string(301, 'a'))}).overviewText();
  EXPECT_EQ(replaced.find(std::string(301, 'a')), std::string::npos);
  EXPECT_NE(replaced.find("A longer derived summary is available in Topics and source periods."), std::string::npos);
  EXPECT_EQ(summaryOf({}).text(), "No activity details were kept for this day.");
}

TEST(ActivityDailySummaryText, WithAMemoryItsDescriptionAndItsTextCiteFactNumbers) {
  auto summary = summaryOf({dailyFact("late", "x", 9), dailyFact("early", "x", 1)});
  summary.memory = memoryCiting({"late"});
  EXPECT_EQ(summary.overviewText(), "The release was prepared.");
  EXPECT_EQ(summary.text(), summary.memory->renderedText({{"early", 0}, {"late", 1}}));
  EXPECT_NE(summary.text().find("F1"), std::string::npos);
}

TEST(ActivityDailySummaryText, TheDayEndsAtTheNextMidnightOfItsZone) {
  // 2026-03-29 in Berlin has 23 hours; 2026-10-25 has 25.
  const auto spring = Date::fromSecondsSince1970(1774738800);  // 2026-03-29T00:00:00+01:00
  const auto autumn = Date::fromSecondsSince1970(1792879200);  // 2026-10-25T00:00:00+02:00
  EXPECT_EQ(summaryOf({}, "Europe/Berlin", spring).dayEnd() - spring, 23 * 3600);
  EXPECT_EQ(summaryOf({}, "Europe/Berlin", autumn).dayEnd() - autumn, 25 * 3600);
  // Santiago skips the midnight that would end 2024-09-07: the next date begins at 01:00, 24 hours on.
  const auto skipped = Date::fromSecondsSince1970(1725681600);  // 2024-09-07T00:00:00-04:00
  EXPECT_EQ(summaryOf({}, "America/Santiago", skipped).dayEnd() - skipped, 24 * 3600);
  // Beirut skips the midnight that would begin 2024-03-31: the day begins at 01:00 and ends at the
  // next midnight, 23 hours on, never an hour into the next day.
  const auto lateStart = Date::fromSecondsSince1970(1711836000);  // 2024-03-31T01:00:00+03:00
  EXPECT_EQ(iso8601Text(summaryOf({}, "Asia/Beirut", lateStart).dayEnd()), "2024-03-31T21:00:00.000Z");
  const auto day = Date::fromSecondsSince1970(1767312000);
  EXPECT_EQ(summaryOf({}, "Nowhere/Atlantis", day).dayEnd() - day, 86400);
  EXPECT_EQ(summaryOf({}, "../../etc/passwd", day).dayEnd() - day, 86400);
}

TEST(ActivityDailySummaryText, AMemoryIsCurrentWhenItMatchesTheInputRevision) {
  auto summary = summaryOf({dailyFact("f", "x")});
  EXPECT_FALSE(summary.isMemoryCurrent());
  summary.memory = memoryCiting({"f"});
  EXPECT_TRUE(summary.isMemoryCurrent());
  summary.inputRevision = "r2";
  EXPECT_FALSE(summary.isMemoryCurrent());
  summary.memoryRevision = "r1";
  EXPECT_FALSE(summary.isMemoryCurrent());
  summary.memoryRevision = "r2";
  EXPECT_TRUE(summary.isMemoryCurrent());
}

TEST(ActivityDailySummaryText, AStaleMemoryIsMadeAgainHourlyAndAFinalPassAtEveryCheck) {
  const auto day = Date::fromSecondsSince1970(1767312000);
  const auto afterTheDay = day + 86400 + 7200;
  auto ended = summaryOf({dailyFact("f", "x")}, "UTC", day);
  ended.memory = memoryCiting({"f"});
  ended.archiveFinalized = false;
  ended.memoryUpdatedAt = afterTheDay - 60;
  EXPECT_TRUE(ended.needsMemoryUpdate(afterTheDay));

  ended.archiveFinalized = true;
  EXPECT_FALSE(ended.needsMemoryUpdate(afterTheDay));
  ended.inputRevision = "r2";
  EXPECT_FALSE(ended.needsMemoryUpdate(afterTheDay));
  ended.memoryUpdatedAt = afterTheDay - 3540;
  EXPECT_FALSE(ended.needsMemoryUpdate(afterTheDay));
  ended.memoryUpdatedAt = afterTheDay - 3600;
  EXPECT_TRUE(ended.needsMemoryUpdate(afterTheDay));
  ended.memoryUpdatedAt.reset();
  EXPECT_TRUE(ended.needsMemoryUpdate(afterTheDay));

  auto empty = summaryOf({}, "UTC", day);
  EXPECT_FALSE(empty.needsMemoryUpdate(afterTheDay));
  auto ongoing = summaryOf({dailyFact("f", "x")}, "UTC", day);
  EXPECT_TRUE(ongoing.needsMemoryUpdate(day + 3600));
}

}  // namespace
}  // namespace tessaryn
