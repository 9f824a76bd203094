#include "tessaryn/activity/text/relevance.hpp"

#include <gtest/gtest.h>

namespace tessaryn {
namespace {

struct Scored {
  const char* text;
  std::int64_t score;
};

TEST(ActivityRelevance, AddsEachFamilyOnceToItsBase) {
  const Scored cases[] = {
      {"Captured statement: The build failed because the cache was stale.", 1 + 4 + 3},
      {"Fix PR-1234 before release", 1 + 2 + 2},
      {"See #", 1 + 2},
      {"Retry 1, retry 2, retry 3", 1 + 2},  // A family counts once however often it matches.
      {"Why did the deployment to staging fail yesterday evening?", 3},
      {"  Why did the deployment to staging fail yesterday evening?\n", 3},  // Trimmed first.
      {"Why did the deployment fail today?", 1},                             // Six words only.
      {"We chose the queue rather than polling until the backlog is unresolved", 1 + 4 + 4 + 3},
      {"Ran tests because the build must pass, decided next step: passed #12 or failed?", 21},
      {"A plain remark about lunch", 1},
  };
  for (const Scored& scored : cases) EXPECT_EQ(ActivityRelevance::score(scored.text), scored.score) << scored.text;
}

TEST(ActivityRelevance, RejectsConfirmationsAndPleasantries) {
  for (const char* text : {
           "Thanks!",
           "ok",
           "Go ahead.",
           "The updated build is installed.",
           "Updated build is installed, with the counter fix.",
           "Model changed from small to large.",
           "Which app did you use for the import?",
           "Please repeat command-c",
           "Are you sure you want to delete it?",
           "Input monitoring is enabled.",
           "Captured statement: The document states that done",
       }) {
    EXPECT_EQ(ActivityRelevance::score(text), 0) << text;
  }
}

TEST(ActivityRelevance, RemovesTheTwoPrefixesInTheirOrderOnly) {
  // The document prefix comes second, so it cannot uncover a statement prefix behind it.
  EXPECT_EQ(ActivityRelevance::score("The document states that captured statement: ok"), 1);
  EXPECT_EQ(ActivityRelevance::score("Captured statement: captured statement: ok"), 1);
}

}  // namespace
}  // namespace tessaryn
