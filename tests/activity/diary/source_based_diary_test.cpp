#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "support/diary_fixtures.hpp"
#include "tessaryn/activity/diary/diary.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"

namespace tessaryn {
namespace {

using testing::diaryFact;
using testing::interactionFact;
using testing::morning;

constexpr std::string_view lockFailure = "Captured statement: The import failed because the lock was held.";

ActivitySourceReference reference(std::string_view appID, std::string_view file) {
  return ActivitySourceReference::make(ActivitySourceReference::Kind::file, appID, file,
                                       "file:///home/me/" + std::string(file), morning(), {});
}

ActivityDiary tenMinutes(const std::vector<ActivityDiaryFact>& facts,
                         const std::vector<ActivitySourceReference>& references = {}, Date generatedAt = morning(900)) {
  return ActivityDiary::sourceBased(ActivityDiaryLevel::tenMinutes, morning(125), {}, facts, references, {}, {}, 0, 0,
                                    generatedAt);
}

TEST(ActivitySourceBasedDiary, ADiaryWithoutFacts) {
  const auto diary =
      ActivityDiary::sourceBased(ActivityDiaryLevel::tenMinutes, morning(125), {}, {}, {}, {}, {}, 0, 7, morning(900));
  EXPECT_EQ(diary.id, "10min-1767344400");
  EXPECT_EQ(diary.startedAt, morning());
  EXPECT_EQ(diary.endedAt, morning(600));
  EXPECT_EQ(diary.storyVersion, 5);
  EXPECT_EQ(diary.revision, "");
  EXPECT_TRUE(diary.facts.empty());
  EXPECT_EQ(diary.omittedFacts, 7);
  EXPECT_FALSE(diary.narrativePending);
  EXPECT_EQ(diary.text, "Activity was observed; no supported work details were retained.");
  EXPECT_EQ(diary.title, "Activity");
  EXPECT_EQ(diary.model, "Source-based activity account");
  EXPECT_TRUE(diary.coverageComplete);
  EXPECT_FALSE(diary.memory || diary.timeline || diary.narrativeClaims || diary.pendingChildren ||
               diary.sourceReferencesLimited);
  EXPECT_TRUE(diary.isValidTenMinuteDiary());

  const auto day = ActivityDiary::sourceBased(ActivityDiaryLevel::day, morning(), {}, {}, {}, {}, {}, 0, 0, morning());
  EXPECT_EQ(day.id, "day-1767312000");
  EXPECT_EQ(day.endedAt - day.startedAt, 86400);
  EXPECT_FALSE(day.isValidTenMinuteDiary());
}

TEST(ActivitySourceBasedDiary, AppsAreDistinctAndTitleTheDiary) {
  const auto diary =
      ActivityDiary::sourceBased(ActivityDiaryLevel::tenMinutes, morning(), {}, {}, {}, {"com.b", "com.a", "com.b"},
                                 {"Xcode", "Safari", "Notes", "Mail", "Safari"}, 0, 0, morning());
  EXPECT_EQ(diary.appIDs, (std::vector<std::string>{"com.a", "com.b"}));
  EXPECT_EQ(diary.appNames, (std::vector<std::string>{"Mail", "Notes", "Safari", "Xcode"}));
  EXPECT_EQ(diary.title, "Mail, Notes, Safari");
}

TEST(ActivitySourceBasedDiary, CoverageIsCompleteOnlyOnceThePeriodIsOverAndSummarised) {
  const auto coverage = [](Date generatedAt, std::int64_t missing, bool childComplete) {
    return ActivityDiary::sourceBased(ActivityDiaryLevel::tenMinutes, morning(),
                                      {ActivityDiaryChild::make("c", "1", childComplete, std::nullopt)}, {}, {}, {}, {},
                                      missing, 0, generatedAt)
        .coverageComplete;
  };
  EXPECT_TRUE(coverage(morning(600), 0, true));
  EXPECT_FALSE(coverage(morning(599), 0, true));
  EXPECT_FALSE(coverage(morning(900), 1, true));
  EXPECT_FALSE(coverage(morning(900), 0, false));
}

TEST(ActivitySourceBasedDiary, StatementsOfUnknownBasisInAnAssistantsChatAreUnverified) {
  const std::vector references = {reference("COM.OPENAI.CHAT", "chat.txt"), reference("com.example.edit", "a.txt")};
  auto fact = diaryFact("f", std::string(lockFailure));
  fact.sourceReferenceIDs = {references[0].id};

  const auto unverified = ActivityDiary::sourceBasedFact(fact, references);
  EXPECT_EQ(unverified.subject, "Conversation unverified");
  EXPECT_TRUE(unverified.sourceReferenceIDs.empty());

  fact.evidenceBasis = ActivityEvidenceBasis::draft;
  EXPECT_EQ(ActivityDiary::sourceBasedFact(fact, references), fact);
  fact.evidenceBasis.reset();
  fact.sourceReferenceIDs = {references[1].id};
  EXPECT_EQ(ActivityDiary::sourceBasedFact(fact, references), fact);
}

TEST(ActivitySourceBasedDiary, CountsTheFactsItDoesNotKeep) {
  std::vector<ActivityDiaryFact> facts;
  for (int index = 0; index < 150; ++index) {
    const auto text = index < 100 ? "Captured statement: Step " + std::to_string(index) + " failed with a timeout."
                                  : std::string("Thanks!");
    for (int sighting = 0; sighting < 2; ++sighting) {
      facts.push_back(diaryFact("f" + std::to_string(index), text, index + sighting * 0.5));
    }
  }
  const auto diary =
      ActivityDiary::sourceBased(ActivityDiaryLevel::tenMinutes, morning(), {}, facts, {}, {}, {}, 0, 7, morning(900));
  EXPECT_EQ(diary.facts.size(), 100u);
  EXPECT_EQ(diary.omittedFacts, 57);
  EXPECT_TRUE(diary.narrativePending);
  EXPECT_EQ(diary.workEpisodes, ActivityWorkEpisode::episodes(diary.facts));
  EXPECT_TRUE(diary.isValidTenMinuteDiary());

  // A count handed in from a stored diary cannot wrap the total round.
  constexpr auto most = std::numeric_limits<std::int64_t>::max();
  const auto full = ActivityDiary::sourceBased(ActivityDiaryLevel::tenMinutes, morning(), {}, facts, {}, {}, {}, 0,
                                               most, morning(900));
  EXPECT_EQ(full.omittedFacts, most);
}

TEST(ActivitySourceBasedDiary, ATenMinuteDiaryAddsTheObservedOutcomesOfClicks) {
  const std::vector facts = {interactionFact("a", "Activation attempt: Merge pull request", 1, "PR #12"),
                             diaryFact("s", "Captured statement: The pull request was merged into main.", 3, "PR #12")};
  const auto countOutcomes = [](const ActivityDiary& diary) {
    return std::count_if(diary.facts.begin(), diary.facts.end(),
                         [](const auto& fact) { return fact.text.starts_with("Observed outcome: "); });
  };
  EXPECT_EQ(countOutcomes(tenMinutes(facts)), 1);
  EXPECT_EQ(countOutcomes(
                ActivityDiary::sourceBased(ActivityDiaryLevel::day, morning(), {}, facts, {}, {}, {}, 0, 0, morning())),
            0);
}

TEST(ActivitySourceBasedDiary, FactPositionsFollowTimeThenID) {
  ActivityDiary diary;
  diary.facts = {diaryFact("b", "x", 5), diaryFact("a", "x", 5), diaryFact("c", "x", 1)};
  const auto positions = diary.factPositions();
  EXPECT_EQ(positions.at("c"), 0u);
  EXPECT_EQ(positions.at("a"), 1u);
  EXPECT_EQ(positions.at("b"), 2u);
}

// A valid diary with a fact, a reference, a child, a memory, a narrative and a timeline.
ActivityDiary richDiary() {
  const std::vector references = {reference("com.example.edit", "a.txt")};
  auto fact = diaryFact("f1", std::string(lockFailure), 30);
  fact.sourceReferenceIDs = {references[0].id};
  fact.discoveryReferenceIDs = std::vector<std::string>{references[0].id};
  fact.workRole = ActivityWorkRole::blocker;
  auto diary = ActivityDiary::sourceBased(ActivityDiaryLevel::tenMinutes, morning(), {}, {fact}, references, {}, {}, 0,
                                          0, morning(900));
  diary.children = {ActivityDiaryChild::make("c1", "1", true, std::vector<std::string>{references[0].id})};
  diary.memory = ActivityMemory{};
  diary.memory->title = "Import";
  diary.memory->description = "The import failed.";
  diary.memory->summary = "The import failed because a lock was held.";
  diary.memory->model = "m";
  diary.memory->sections = {{"Import", {{"The import failed.", {"f1"}}}}};
  diary.narrativeClaims = std::vector{ActivityDiaryClaim::make("claim-0", "The import failed.", diary.facts)};
  diary.timeline = std::vector{ActivityTimelineEntry{morning(), morning(60), "Editor", "a.txt"}};
  diary.narrativeModelCalls = 2;
  return diary;
}

TEST(ActivityDiaryCheck, RefusesEveryBrokenRule) {
  ASSERT_TRUE(richDiary().isValidTenMinuteDiary());
  const std::pair<const char*, std::function<void(ActivityDiary&)>> breaks[] = {
      {"daily level", [](auto& d) { d.level = ActivityDiaryLevel::day; }},
      {"not finite",
       [](auto& d) { d.generatedAt = Date::fromSecondsSince1970(std::numeric_limits<double>::quiet_NaN()); }},
      {"wrong ID", [](auto& d) { d.id = "10min-1767345000"; }},
      {"short period", [](auto& d) { d.endedAt = d.startedAt + 599.9; }},
      {"negative count", [](auto& d) { d.omittedFacts = -1; }},
      {"repeated child", [](auto& d) { d.children.push_back(d.children[0]); }},
      {"repeated fact", [](auto& d) { d.facts.push_back(d.facts[0]); }},
      {"child cites unknown source", [](auto& d) { d.children[0].sourceReferenceIDs = std::vector<std::string>{"x"}; }},
      {"repeated reference", [](auto& d) { d.sourceReferences.push_back(d.sourceReferences[0]); }},
      {"fact cites unknown source", [](auto& d) { d.facts[0].sourceReferenceIDs.push_back("x"); }},
      {"fact seen last before first", [](auto& d) { d.facts[0].lastObservedAt = d.facts[0].observedAt - 1; }},
      {"empty fact", [](auto& d) { d.facts[0].text.clear(); }},
      {"long title", [](auto& d) { d.title = std::string(201, 't'); }},
      {"long text", [](auto& d) { d.text = std::string(6001, 't'); }},
      {"claim with a link", [](auto& d) { (*d.narrativeClaims)[0].text = "See https://example.com"; }},
      {"claim provenance changed", [](auto& d) { (*d.narrativeClaims)[0].periodIDs.push_back(Uuid::random()); }},
      {"no claims", [](auto& d) { d.narrativeClaims->clear(); }},
      {"memory cites unknown fact", [](auto& d) { d.memory->sections[0].items[0].factIDs = {"f9"}; }},
      {"timeline backwards", [](auto& d) { (*d.timeline)[0].endedAt = morning(-1); }},
      {"long timeline", [](auto& d) { d.timeline->resize(65, (*d.timeline)[0]); }},
      {"model calls", [](auto& d) { d.narrativeModelCalls = 10001; }},
      {"rejected claims", [](auto& d) { d.narrativeRejectedClaims = -1; }},
      {"episodes changed", [](auto& d) { (*d.workEpisodes)[0].omittedFacts = 1; }},
      {"discovery unknown", [](auto& d) { d.facts[0].discoveryReferenceIDs->push_back("x"); }},
  };
  for (const auto& [name, breakRule] : breaks) {
    auto diary = richDiary();
    breakRule(diary);
    EXPECT_FALSE(diary.isValidTenMinuteDiary()) << name;
  }
}

TEST(ActivityDiaryCheck, AcceptsWhatTheRulesAllow) {
  const std::pair<const char*, std::function<void(ActivityDiary&)>> allowed[] = {
      {"last seen when first seen", [](auto& d) { d.facts[0].lastObservedAt = d.facts[0].observedAt; }},
      {"start inside the period",
       [](auto& d) {
         d.startedAt = d.startedAt + 30;
         d.endedAt = d.startedAt + 600;
       }},
      {"no episodes", [](auto& d) { d.workEpisodes.reset(); }},
      {"anything in unchecked fields",
       [](auto& d) {
         d.pendingChildren = -5;
         d.revision = "r9";
         d.coverageComplete = false;
         d.model = std::string(500, 'm');
       }},
  };
  for (const auto& [name, change] : allowed) {
    auto diary = richDiary();
    change(diary);
    EXPECT_TRUE(diary.isValidTenMinuteDiary()) << name;
  }
}

TEST(ActivityDiaryCheck, ADiaryRoundTripsThroughItsCoding) {
  const auto diary = richDiary();
  EXPECT_EQ(TessarynJSON::decode<ActivityDiary>(ActivityWire::encode(diary)), diary);
  EXPECT_THROW(TessarynJSON::decode<ActivityDiary>(R"({"id":"10min-1"})"), std::exception);
}

}  // namespace
}  // namespace tessaryn
