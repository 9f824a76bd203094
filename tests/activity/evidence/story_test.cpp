#include "tessaryn/activity/evidence/story.hpp"

#include <gtest/gtest.h>

namespace tessaryn {
namespace {

using namespace ActivityStory;

TEST(ActivityStory, StatementTextLosesOneAttribution) {
  EXPECT_EQ(statementText("  Captured statement: The build failed because the cache was stale.  "),
            "The build failed because the cache was stale.");
  EXPECT_EQ(statementText("Captured statement: The document states that the export is ready"),
            "The document states that the export is ready");
  EXPECT_EQ(statementText("Captured statement:  two spaces"), " two spaces");
  EXPECT_EQ(statementText(""), "");
}

TEST(ActivityStory, FacetsByTheFirstRuleThatApplies) {
  const std::pair<const char*, const char*> cases[] = {
      {"Captured statement: The build failed because the cache was stale.", "Reason / tradeoff"},
      {"Next step: rerun the import", "Open / next"},
      {"Will check the logs tomorrow", "Open / next"},
      {"Visible question (author unverified): Why does the import stop?", "Question / goal"},
      {"The goal is a single import path", "Question / goal"},
      {"So that the sync works offline", "Context"},
      {"We changed the cache so that the sync works offline", "Reason / tradeoff"},
      {"We decided to keep the old parser", "Choice / direction"},
      {"The release is blocked until review", "Constraint / blocker"},
      {"If the cache is cold the import is slow", "Consideration"},
      {"It works now", "Reported development"},
      {"The window shows three tabs", "Context"},
      {"", "Context"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(facet(text), expected) << text;
}

TEST(ActivityStory, StoryLinesAreRetainableUsefulAndNoBoilerplate) {
  EXPECT_TRUE(isStoryStatement("Captured statement: The import failed because the lock was held."));
  EXPECT_FALSE(isStoryStatement("Allow your assistant to read this folder"));
  EXPECT_FALSE(isStoryStatement("We should retry the upload, which is the right approach here."));
  EXPECT_FALSE(isStoryStatement("Can you check the logs for the import?"));
  EXPECT_FALSE(isStoryStatement("Thanks!"));
}

}  // namespace
}  // namespace tessaryn
