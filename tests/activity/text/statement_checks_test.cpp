#include "tessaryn/activity/text/statement_checks.hpp"

#include <gtest/gtest.h>

#include "tessaryn/activity/text/useful_statement.hpp"

namespace tessaryn {
namespace {

struct Verdict {
  const char* statement;
  bool kept;
};

// What a person reading back their own work history would want kept: facts that make sense on
// their own, and short reports of work done, but no fragments, labels, progress lines or claims
// that something works without saying what.
TEST(ActivityFactualChecks, KeepsSelfContainedStatementsAndCompactStatuses) {
  const Verdict verdicts[] = {
      {"The build failed because the cache was stale.", true},
      {"Captured statement: The deploy is blocked until security review signs off.", true},
      {"Why does the importer drop rows with empty dates?", true},
      {"npm test passed after the lockfile was regenerated.", true},  // Lower case, but no continuation.
      {"But the migration still requires a manual step.", true},
      {"Release 2.4 ships on Monday after QA signs off", true},  // Long enough to be no label.
      {"He said \"Ship it on Friday.\"", true},
      {"构建失败，因为缓存已过期。", true},
      {"Fixed the login redirect loop.", true},
      {"Added retry logic.", true},
      {"Verified the fix locally.", true},
      {"All tests passed.", true},
      {"Build succeeded.", true},
      {"Ran 42 tests: 41 passed, 1 failed.", true},
      {"• Updated the README.", true},
      {"", false},
      {"Done.", false},
      {"All changes saved.", false},
      {"Loading…", false},
      {"Generating response...", false},
      {"Status: Ready", false},
      {"Alice is typing…", false},
      {"Last edited 5 minutes ago", false},
      {"It works now.", false},
      {"Looks good to me!", false},
      {"Sounds great, thank you so much!", false},
      {"The document states that it works.", false},
      {"Fixed it.", false},
      {"Open in new tab", false},
      {"Settings", false},
      {"and then the build failed.", false},
      {"The build failed because the", false},
      {"The deploy is blocked until,", false},
      {"The results will be ready in…", false},
      {", which broke the importer.", false},
      {"First line.\nSecond line.", false},
      {"https://example.com/reset", false},
  };
  for (const Verdict& verdict : verdicts) {
    EXPECT_EQ(ActivityFactualChecks::isRetainableStatement(verdict.statement), verdict.kept) << verdict.statement;
  }
}

TEST(ActivityFactualChecks, RecognisesCompactWorkStatuses) {
  const Verdict verdicts[] = {
      {"Fixed the flaky upload test.", true},
      {"ran the full suite", true},
      {"Investigate the timeout.", true},
      {"Removed unused imports.", true},
      {"Fixed two crashes.", true},
      {"The build failed.", true},
      {"Deployment to staging succeeded.", true},
      {"Migration finished.", true},
      {"Review approved.", true},
      {"The import timed out.", true},
      {"142 tests passed.", true},
      {"Ran 42 tests in 3.1s", true},
      {"Tests: 12 passed, 1 failed", true},
      {"Fixed it.", false},
      {"Ran to the store.", false},
      {"Added to cart", false},
      {"The build is slow.", false},
      {"Did the tests pass?", false},
      {"Thanks for the fix.", false},
      {"Fixed the bug where the parser dropped the last line of every file it read.", false},  // Not short.
      {"Fixed the\ncrash.", false},
      {"and then the build failed.", false},
  };
  for (const Verdict& verdict : verdicts) {
    EXPECT_EQ(ActivityFactualChecks::isCompactWorkStatus(verdict.statement), verdict.kept) << verdict.statement;
  }
}

TEST(ActivityRecall, KeepsStatementsThatAreNoInterfaceNoise) {
  const Verdict verdicts[] = {
      {"The build failed because the cache was stale.", true},
      {"  Fixed the crash.  ", true},
      {"Thanks, all", false},      // Eleven characters.
      {"Thanks, all!", true},      // Twelve, and nothing rejects it here.
      {"Stop generating", false},  // A control of the chat window.
      {"...Regenerate response!", false},
      {"Regenerate responses now", true},
      {"The assistant can make mistakes. Check important info.", false},
      {"The updated build is installed.", false},  // Scores 0.
  };
  for (const Verdict& verdict : verdicts) {
    EXPECT_EQ(ActivityRecall::isUsefulStatement(verdict.statement), verdict.kept) << verdict.statement;
  }
}

}  // namespace
}  // namespace tessaryn
