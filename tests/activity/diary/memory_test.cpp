#include "tessaryn/activity/diary/memory.hpp"

#include <gtest/gtest.h>

#include "support/diary_fixtures.hpp"
#include "support/present.hpp"
#include "tessaryn/activity/diary/memory_support.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"

namespace tessaryn {
namespace {

using Known = std::set<std::string, std::less<>>;

ActivityMemory validMemory() {
  ActivityMemory memory;
  memory.title = "Release work";
  memory.description = "You prepared the release.";
  memory.summary = "The checklist was reviewed.";
  memory.sections = {{"Checklist", {{"The checklist was reviewed.", {"f1", "f2"}}}}};
  memory.model = "Local model server \u00B7 m";
  return memory;
}

ActivityDiaryFact attempt(std::string id) {
  return testing::interactionFact(std::move(id), "Keyboard action attempt: Save in Editor");
}

TEST(ActivityMemory, ChecksEveryTextWithOneRule) {
  EXPECT_TRUE(ActivityMemory::checkedText("a\tb\nc", 5));
  EXPECT_TRUE(ActivityMemory::checkedText("HTTP://example.com", 100));
  EXPECT_TRUE(ActivityMemory::checkedText(std::string(700, 'a'), 700));
  for (const std::string& refused : {std::string("   \n"), " " + std::string(700, 'a'), std::string("a\rb"),
                                     std::string("see http:x"), std::string("see https:x"), std::string("file:a")}) {
    EXPECT_FALSE(ActivityMemory::checkedText(refused, 700)) << refused;
  }
}

TEST(ActivityMemory, KeepsAttemptsFromClaimingCompletedWork) {
  const std::vector<ActivityDiaryCandidate> candidates = {
      ActivityDiaryCandidate::of(attempt("a")),
      ActivityDiaryCandidate::of(testing::diaryFact("v", "The file shows as saved.")),
  };
  const auto byID = testing::present(candidatesByID(candidates));
  using ActivityMemorySynthesis::isSupported;
  EXPECT_FALSE(isSupported("You saved the file.", {"a"}, byID));
  EXPECT_FALSE(isSupported("Merged: the change.", {"a", "unknown"}, byID));
  EXPECT_TRUE(isSupported("You saved the file.", {"a", "v"}, byID));
  EXPECT_TRUE(isSupported("You attempted to merge; it was unmerged.", {"a"}, byID));
  EXPECT_TRUE(isSupported("You saved the file.", {"unknown"}, byID));
}

TEST(ActivityMemory, ValidatesItsLimits) {
  const Known known = {"f1", "f2"};
  EXPECT_TRUE(validMemory().validate(known));
  const auto broken = [&](auto&& change) {
    auto memory = validMemory();
    change(memory);
    return !memory.validate(known);
  };
  EXPECT_FALSE(broken([](ActivityMemory& m) { m.version = 1; }));
  EXPECT_FALSE(broken([](ActivityMemory& m) {
    m.sections.resize(8, m.sections[0]);
    m.entities.resize(24, {"PR #12", "The pull request.", {}});
    m.openItems.resize(12, m.sections[0].items[0]);
  }));
  EXPECT_TRUE(broken([](ActivityMemory& m) { m.version = 3; }));
  EXPECT_TRUE(broken([](ActivityMemory& m) { m.sections.resize(9, m.sections[0]); }));
  EXPECT_TRUE(broken([](ActivityMemory& m) { m.entities.resize(25, {"PR #12", "The pull request.", {}}); }));
  EXPECT_TRUE(broken([](ActivityMemory& m) { m.sections[0].items[0].factIDs = {"f2", "f1"}; }));
  EXPECT_TRUE(broken([](ActivityMemory& m) { m.sections[0].items[0].factIDs = {"f1", "f1"}; }));
  EXPECT_TRUE(broken([](ActivityMemory& m) { m.sections[0].items[0].factIDs = {"f3"}; }));
  EXPECT_TRUE(broken([](ActivityMemory& m) { m.sections[0].items[0].factIDs = {}; }));
  EXPECT_TRUE(broken([](ActivityMemory& m) { m.sections[0].items.clear(); }));
  EXPECT_TRUE(broken([](ActivityMemory& m) { m.modelCalls = 10001; }));
  EXPECT_TRUE(broken([](ActivityMemory& m) { m.droppedItems = -1; }));
  EXPECT_TRUE(broken([](ActivityMemory& m) { m.priorContext = ""; }));
  EXPECT_TRUE(broken([](ActivityMemory& m) { m.model = std::string(201, 'm'); }));
  EXPECT_FALSE(broken([](ActivityMemory& m) { m.entities = {{"PR #12", "The pull request.", {"f1", "f1"}}}; }));
  EXPECT_TRUE(broken([](ActivityMemory& m) { m.entities = {{"PR #12", "The pull request.", {"f2", "f1"}}}; }));
}

TEST(ActivityMemory, IsBuiltFromADraftWithinItsLimits) {
  ActivityMemoryDraft draft;
  draft.title = std::string(100, 't') + " " + std::string(29, 'u');
  draft.description = std::string(650, 'd');
  draft.summary = "s";
  draft.priorContext = "   \n";
  const auto memory = ActivityMemory::make(draft, std::string(250, 'm'), 3, 1, "c7");
  EXPECT_EQ(memory.title, std::string(100, 't') + "\u2026");
  EXPECT_EQ(memory.description.size(), 600u);
  EXPECT_FALSE(memory.priorContext);
  EXPECT_EQ(memory.model.size(), 200u);
  EXPECT_EQ(memory.version, 2);
  EXPECT_EQ(memory.contextRevision, "c7");
}

TEST(ActivityMemory, IsBuiltFromAResponseOnlyWhenItsFactsBackIt) {
  ActivityMemoryResponse response;
  response.draft = {"Save", "You tried to save.", "A save was attempted.", {}, {}, {}, {}};
  response.draft.openItems = {{"You saved the file.", {"a"}}};
  response.model = "m";
  EXPECT_THROW(ActivityMemory::make(response, {attempt("a")}), ActivityProcessingFailure);
  response.draft.openItems = {{"You attempted to save the file.", {"a"}}};
  EXPECT_EQ(ActivityMemory::make(response, {attempt("a")}).openItems.size(), 1u);
  EXPECT_THROW(ActivityMemory::make(response, {attempt("a"), attempt("a")}), ActivityProcessingFailure);
  EXPECT_THROW(ActivityMemory::make(response, {attempt("b")}), ActivityProcessingFailure);
}

TEST(ActivityMemory, RendersAsPlainTextCitingFactNumbers) {
  auto memory = validMemory();
  memory.priorContext = "";
  memory.sections[0].items.push_back({"Tests passed.", {"f9"}});
  memory.openItems = {{"Approval is pending.", {"f2", "f1"}}};
  const std::map<std::string, std::int64_t, std::less<>> numbers = {{"f1", 7}, {"f2", 3}};
  EXPECT_EQ(memory.renderedText(numbers),
            "Release work\n\nYou prepared the release.\n\nThe checklist was reviewed.\n\nPrior context: \n\n"
            "Checklist:\n\u2022 The checklist was reviewed. [F3,F7]\n\u2022 Tests passed.\n\n"
            "Open items:\n\u2022 Approval is pending. [F3,F7]");
  memory.entities = {{"PR #12", "The pull request.", {"f1"}}};
  EXPECT_NE(memory.renderedText(numbers).find("\n\nEntities:\n\u2022 PR #12: The pull request. [F7]\n"),
            std::string::npos);
  EXPECT_EQ(memory.allFactIDs(), (std::vector<std::string>{"f1", "f2", "f9"}));
}

TEST(ActivityMemory, TellsWhenASynthesisLostMostItems) {
  auto memory = validMemory();
  memory.droppedItems = 4;
  EXPECT_FALSE(memory.lostMostItems());
  memory.droppedItems = 5;
  EXPECT_TRUE(memory.lostMostItems());
  memory.openItems.resize(5, memory.sections[0].items[0]);
  EXPECT_FALSE(memory.lostMostItems());
}

}  // namespace
}  // namespace tessaryn
