#include <gtest/gtest.h>

#include <algorithm>

#include "support/diary_fixtures.hpp"
#include "tessaryn/activity/diary/diary.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

using testing::diaryFact;
using testing::interactionFact;
using testing::morning;

constexpr std::string_view lockFailure = "Captured statement: The import failed because the lock was held.";
constexpr std::string_view coldCache = "Captured statement: If the cache is cold the import is slow.";
constexpr std::string_view migrationDone =
    "Captured statement: The migration of the importer is now complete and deployed.";
constexpr std::string_view shipRequest =
    "Visible request (author unverified): Please update the release notes for the new importer.";

ActivityDiaryFact seen(std::string id, std::string_view text, double seconds = 0, std::string document = "doc-a") {
  auto fact = diaryFact(std::move(id), std::string(text), seconds);
  fact.evidenceBasis = ActivityEvidenceBasis::visibleMaterial;
  fact.sourceDocumentID = std::move(document);
  return fact;
}

std::vector<std::string> idsOf(const std::vector<ActivityDiaryFact>& facts) {
  std::vector<std::string> ids;
  ids.reserve(facts.size());
  for (const auto& fact : facts) ids.push_back(fact.id);
  return ids;
}

// Distinct statements that may all be told: `count` of them, a second apart, each in its own
// document.
std::vector<ActivityDiaryFact> distinctStatements(std::size_t count) {
  std::vector<ActivityDiaryFact> facts;
  facts.reserve(count);
  for (std::size_t index = 0; index < count; ++index) {
    facts.push_back(
        seen("s" + std::to_string(index),
             "Captured statement: Step " + std::to_string(index) + " of the importer failed with a timeout.",
             static_cast<double>(index), "doc-" + std::to_string(index)));
  }
  return facts;
}

TEST(ActivityDiaryFacts, WhichFactsMayBeTold) {
  auto request = seen("r", shipRequest);
  request.workRole = ActivityWorkRole::request;
  auto unattributed = request;
  unattributed.evidenceBasis.reset();
  auto drafted = request;
  drafted.evidenceBasis = ActivityEvidenceBasis::draft;
  auto unlabelled = interactionFact("i", "Pressed the big green button on the form");
  unlabelled.workRole = ActivityWorkRole::attempt;

  const std::pair<ActivityDiaryFact, bool> cases[] = {
      {request, true},
      {unattributed, false},
      {drafted, false},
      {interactionFact("v", "Viewed: R"), false},
      {interactionFact("v", "Viewed: Report"), true},
      {interactionFact("v", "Viewed: " + std::string(393, 'x')), false},
      {unlabelled, false},
      {diaryFact("s", std::string(lockFailure)), true},
      {diaryFact("t", "Thanks!"), false},
  };
  for (const auto& [fact, narratable] : cases)
    EXPECT_EQ(ActivityDiary::isNarratableFact(fact), narratable) << fact.text;
}

TEST(ActivityDiaryFacts, SourceKeyIsTheDocumentElseTheReferencesElseTheSubject) {
  auto fact = diaryFact("f", "x");
  EXPECT_EQ(ActivityDiary::sourceKey(fact), "Release checklist");
  fact.sourceReferenceIDs = {"src-b", "src-a"};
  EXPECT_EQ(ActivityDiary::sourceKey(fact), "src-a,src-b");
  fact.sourceDocumentID = "";
  EXPECT_EQ(ActivityDiary::sourceKey(fact), "");
}

TEST(ActivityDiaryFacts, RepeatedSightingsOfOneStatementMerge) {
  auto first = seen("a", lockFailure, 10);
  first.periodIDs = {Uuid::random()};
  auto again = seen("b", "The import  failed because\tthe lock was held.", 40);
  again.workRole = ActivityWorkRole::report;
  again.periodIDs = {Uuid::random()};
  again.lastObservedAt = morning(70);
  again.discoveryReferenceIDs = std::vector<std::string>{"src-z"};
  auto elsewhere = seen("c", lockFailure, 20, "doc-b");

  const auto merged = ActivityDiary::mergedFacts({again, elsewhere, first}, 128);
  ASSERT_EQ(idsOf(merged), (std::vector<std::string>{"a", "c"}));
  const auto& kept = merged[0];
  EXPECT_EQ(kept.text, lockFailure);
  EXPECT_EQ(kept.workRole, ActivityWorkRole::report);
  EXPECT_EQ(kept.lastObservedAt, morning(70));
  EXPECT_EQ(kept.periodIDs.size(), 2u);
  EXPECT_TRUE(std::is_sorted(kept.periodIDs.begin(), kept.periodIDs.end()));
  EXPECT_EQ(kept.discoveryReferenceIDs, std::vector<std::string>{"src-z"});
  // The fact that was not merged keeps its absent fields.
  EXPECT_FALSE(merged[1].lastObservedAt);
  EXPECT_FALSE(merged[1].discoveryReferenceIDs);

  const auto clicks = ActivityDiary::mergedFacts(
      {interactionFact("x", "Viewed: Report", 0), interactionFact("y", "Viewed: Report", 1)}, 128);
  EXPECT_EQ(clicks.size(), 2u);
  const auto sameClick = ActivityDiary::mergedFacts(
      {interactionFact("x", "Viewed: Report", 5), interactionFact("x", "Viewed: Report", 1)}, 128);
  ASSERT_EQ(sameClick.size(), 1u);
  EXPECT_EQ(sameClick[0].observedAt, morning(1));
  EXPECT_EQ(sameClick[0].lastObservedAt, morning(5));
}

TEST(ActivityDiaryFacts, AMergedFactKeepsTheProvenanceThatSortsLast) {
  auto first = seen("a", lockFailure, 0);
  auto again = seen("b", lockFailure, 1);
  for (int index = 0; index < 40; ++index) {
    first.periodIDs.push_back(Uuid::random());
    again.periodIDs.push_back(Uuid::random());
    first.observationIDs.push_back(Uuid::random());
  }
  auto all = first.periodIDs;
  all.insert(all.end(), again.periodIDs.begin(), again.periodIDs.end());
  std::sort(all.begin(), all.end());

  const auto merged = ActivityDiary::mergedFacts({first, again}, 128);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].periodIDs, std::vector<Uuid>(all.end() - 64, all.end()));
  EXPECT_EQ(merged[0].observationIDs.size(), 8u);
}

TEST(ActivityDiaryFacts, BeyondTheLimitTheSelectionDecides) {
  auto facts = distinctStatements(129);
  std::reverse(facts.begin(), facts.end());
  const auto over = ActivityDiary::mergedFacts(facts, 128);
  ASSERT_EQ(over.size(), 128u);
  EXPECT_EQ(idsOf(over), idsOf(ActivityDiary::selectFacts(facts, 128)));
  EXPECT_TRUE(std::is_sorted(over.begin(), over.end(),
                             [](const auto& a, const auto& b) { return a.observedAt < b.observedAt; }));

  facts.pop_back();
  EXPECT_EQ(ActivityDiary::mergedFacts(facts, 128).size(), 128u);
}

TEST(ActivityDiaryFacts, SelectionPutsPromptsAndPreferencesFirst) {
  auto request = seen("r", shipRequest, 0, "chat");
  request.workRole = ActivityWorkRole::request;
  const auto facts = std::vector{seen("high", lockFailure, 1), seen("low", coldCache, 2, "doc-b"), request};

  EXPECT_EQ(idsOf(ActivityDiary::selectFacts(facts, 1)), std::vector<std::string>{"r"});
  const auto withoutPrompt = std::vector{facts[0], facts[1]};
  EXPECT_EQ(idsOf(ActivityDiary::selectFacts(withoutPrompt, 1)), std::vector<std::string>{"high"});
  EXPECT_EQ(idsOf(ActivityDiary::selectFacts(withoutPrompt, 1, 100000, {"low"})), std::vector<std::string>{"low"});
  EXPECT_EQ(idsOf(ActivityDiary::selectFacts(facts, 3)), (std::vector<std::string>{"r", "high", "low"}));
  EXPECT_TRUE(ActivityDiary::selectFacts(facts, 0).empty());
}

TEST(ActivityDiaryFacts, AFactThatDoesNotFitIsPassedOverForCheaperOnes) {
  const auto cost = [](const ActivityDiaryFact& fact) {
    return static_cast<std::int64_t>(characterCount(fact.text) + characterCount(fact.subject)) + 100;
  };
  auto costly = seen("costly", std::string(lockFailure) + " " + std::string(200, 'x'), 5);
  const auto cheap = seen("cheap", coldCache, 1, "doc-b");
  auto request = seen("r", shipRequest, 0, "chat");
  request.workRole = ActivityWorkRole::request;

  EXPECT_EQ(idsOf(ActivityDiary::selectFacts({costly, cheap}, 6, cost(cheap))), std::vector<std::string>{"cheap"});
  EXPECT_EQ(idsOf(ActivityDiary::selectFacts({request, cheap}, 6, cost(request) + cost(cheap) - 1)),
            std::vector<std::string>{"r"});
  EXPECT_EQ(idsOf(ActivityDiary::selectFacts({request, cheap}, 6, cost(request) + cost(cheap))),
            (std::vector<std::string>{"r", "cheap"}));
}

TEST(ActivityDiaryFacts, SelectionCoversDevelopmentsFacetsAndSources) {
  // Ten failures of one document outrank everything else; the smaller facts of other kinds and
  // sources are still told.
  std::vector<ActivityDiaryFact> facts;
  facts.reserve(13);
  for (int index = 0; index < 10; ++index) {
    facts.push_back(seen("fail" + std::to_string(index),
                         "Captured statement: Step " + std::to_string(index) + " failed because the lock was held.",
                         index, "doc-a"));
  }
  facts.push_back(seen("done", migrationDone, 20, "doc-b"));
  facts.push_back(seen("cache", coldCache, 21, "doc-c"));
  facts.push_back(interactionFact("click", "Viewed: Report", 22));
  const auto ids = idsOf(ActivityDiary::selectFacts(facts, 5));
  EXPECT_EQ(ids.size(), 5u);
  for (const auto* id : {"done", "cache", "click", "fail9"}) {
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
  }
}

TEST(ActivityDiaryFacts, SourceBasedTextGroupsLinesBySourceUnderWhatStaysUnverified) {
  auto development = seen("d", migrationDone, 0, "doc-a");
  auto outcome =
      interactionFact("o", "Observed outcome: The migration of the importer is now complete and deployed.", 1);
  auto repeated = seen("d2", migrationDone, 2, "doc-a");
  repeated.subject = "Another subject";

  const auto text = ActivityDiary::sourceBasedText({development, outcome, repeated}, {}, 6);
  EXPECT_EQ(text,
            "Visible material (original event time unverified) \u00B7 Release checklist\n"
            "Source reports: The migration of the importer is now complete and deployed.\n\n"
            "Observed interaction \u00B7 Release checklist\n"
            "Reported development: Observed outcome: The migration of the importer is now complete and deployed.");

  EXPECT_EQ(ActivityDiary::sourceBasedText({}, {}, 6),
            "Activity was observed; no supported work details were retained.");
  EXPECT_EQ(ActivityDiary::sourceBasedText({diaryFact("t", "Thanks!")}, {}, 6),
            "Activity was observed; no complete supported work details were retained.");
}

TEST(ActivityDiaryFacts, SourceBasedTextTellsOneToTenFacts) {
  const auto facts = distinctStatements(30);
  const std::pair<std::int64_t, std::size_t> cases[] = {{-3, 1}, {0, 1}, {1, 1}, {6, 6}, {25, 10}};
  for (const auto& [count, blocks] : cases) {
    const auto text = ActivityDiary::sourceBasedText(facts, {}, count);
    std::size_t found = 1;
    for (auto at = text.find("\n\n"); at != std::string::npos; at = text.find("\n\n", at + 2)) ++found;
    EXPECT_EQ(found, blocks) << count;
  }
}

}  // namespace
}  // namespace tessaryn
