#include "tessaryn/activity/evidence/semantic_selection.hpp"

#include <gtest/gtest.h>

#include "candidates.hpp"
#include "tessaryn/activity/text/relevance.hpp"

namespace tessaryn {
namespace {

using namespace ActivitySemanticSelection;
using testing::candidate;

TEST(ActivitySemanticSelection, NormalisesAndExtractsTerms) {
  EXPECT_EQ(normalizedStatement("Captured statement: Post-merge checks still FAIL"), "after merge checks still fail");
  EXPECT_EQ(normalizedStatement("CAPTURED STATEMENT: The document states that it’s pre-release"),
            "it's before release");
  EXPECT_EQ(contentWords("The tests were run", stopWords()), (std::set<std::string>{"test", "run"}));
  EXPECT_EQ(contentWords("Status checks", stopWords()), (std::set<std::string>{"statu", "check"}));
  EXPECT_EQ(terms("waited 2.5 s and 30 ms/day", TermPattern::units), (std::set<std::string>{"2.5 s", "30 ms/day"}));
  EXPECT_EQ(terms("build 42 on rc1.2 abc123def", TermPattern::identifiers),
            (std::set<std::string>{"42", "rc1.2", "abc123def"}));
  EXPECT_EQ(nameTerms("Please ask Finance about the Guard"), (std::set<std::string>{"finance"}));
  EXPECT_EQ(termPattern(rawValue(TermPattern::units)), TermPattern::units);
  EXPECT_EQ(termPattern("[a-z]"), std::nullopt);
}

TEST(ActivitySemanticSelection, MayRepeatOnlyTheSameFactFromTheSameSource) {
  struct Case {
    const char* first;
    const char* second;
    bool repeats;
  };
  const Case cases[] = {
      {"The deploy to staging finished today", "The deploy to staging has finished today", true},
      {"deploy finished before 5 pm", "deploy finished after 5 pm", false},   // qualifiers differ
      {"x > 3 holds for the cache", "x < 3 holds for the cache", false},      // operators differ
      {"Build 41 is on staging", "Build 42 is on staging", false},            // identifiers differ
      {"Ask Finance about the budget", "Ask Legal about the budget", false},  // names differ
      {"Run `make` in /tmp/work", "Run `make` in /tmp/other", false},         // special tokens differ
      {"", "", false},                                                        // no shared content word
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mayRepeat(candidate("a", c.first), candidate("b", c.second)), c.repeats) << c.first;
  }
  EXPECT_FALSE(mayRepeat(candidate("a", "The deploy finished"),
                         candidate("b", "The deploy finished", std::nullopt, "com.example.other")));
}

TEST(ActivitySemanticSelection, RecognisesPassingChecksScopeAndBoilerplate) {
  EXPECT_TRUE(isPassingCheckStatement("all 12 tests passed"));
  EXPECT_TRUE(isPassingCheckStatement("build passes"));
  EXPECT_FALSE(isPassingCheckStatement("test passed"));
  EXPECT_FALSE(isPassingCheckStatement("tests passed on 3 devices"));
  EXPECT_FALSE(isPassingCheckStatement("tests passed, 2 skipped"));
  EXPECT_FALSE(isPassingCheckStatement("tests failed"));
  EXPECT_TRUE(isUserScopeStatement("user said: only use staging"));
  EXPECT_FALSE(isUserScopeStatement("user said: use staging"));

  const std::pair<const char*, bool> boilerplate[] = {
      {"Short answer: yes, that works", true},
      {"can you check the logs", true},
      {"can you check why the build fails", false},
      {"The update is installed", true},
      {"The update is installed on 3 machines", false},
      {"Please continue", true},
      {"Priya added Dana and 3 others to the chat", true},
      {"The migration failed because the lock was held", false},
      {"", false},
  };
  for (const auto& [text, expected] : boilerplate) EXPECT_EQ(isBoilerplate(text), expected) << text;
}

TEST(ActivitySemanticSelection, RanksAndLabelsStatements) {
  EXPECT_EQ(statementRank("all tests passed"), 4);
  EXPECT_EQ(statementRank("you said: only use the staging database"),
            ActivityRelevance::score("you said: only use the staging database") + 4 + 6);
  EXPECT_GT(statementRank("The import failed because the file was locked"), statementRank("The import ran today"));

  const std::pair<const char*, const char*> roles[] = {
      {"User said: only staging", "scope"},
      {"Build passes", "validation"},
      {"The deploy failed because the key expired", "blocker"},
      {"Added a retry limit", "progress"},
      {"We kept the parser rather than the rewrite", "reason"},
      {"The token must be refreshed hourly", "constraint"},
      {"The window shows three tabs", "context"},
      {"", "context"},
  };
  for (const auto& [text, role] : roles) EXPECT_EQ(roleLabel(text), role) << text;
}

TEST(ActivitySemanticSelection, RankedCandidatesDropBoilerplateButKeepTypedText) {
  const auto ranked = rankedCandidates({
      candidate("C1", "please continue", "draft"),
      candidate("C2", "please continue", "content"),
      candidate("C3", "The window shows the release plan for the quarter"),
      candidate("C4", "The upload failed because the token expired"),
      candidate("C5", "The window shows the budget plan for the year"),
  });
  std::vector<std::string> ids;
  ids.reserve(ranked.size());
  for (const auto& item : ranked) ids.push_back(item.id);
  // The failure ranks first; C3 and C5 rank alike and keep their order; the draft stays.
  ASSERT_EQ(ids.size(), 4u);
  EXPECT_EQ(ids.front(), "C4");
  EXPECT_NE(std::find(ids.begin(), ids.end(), "C1"), ids.end());
  EXPECT_EQ(std::find(ids.begin(), ids.end(), "C2"), ids.end());
  EXPECT_LT(std::find(ids.begin(), ids.end(), "C3"), std::find(ids.begin(), ids.end(), "C5"));
}

}  // namespace
}  // namespace tessaryn
