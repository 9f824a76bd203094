#include "tessaryn/activity/diary/outcome_pairing.hpp"

#include <gtest/gtest.h>

#include "support/diary_fixtures.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

using testing::diaryFact;
using testing::interactionFact;

const Uuid first = *Uuid::parse("00000000-0000-0000-0000-000000000001");
const Uuid second = *Uuid::parse("00000000-0000-0000-0000-000000000002");

ActivityDiaryFact click(double seconds = 0) {
  auto fact = interactionFact("a1", "Activation attempt: Merge pull request", seconds, "PR #12");
  fact.periodIDs = {second};
  fact.observationIDs = {second};
  fact.sourceReferenceIDs = {"src-b"};
  return fact;
}

ActivityDiaryFact shown(std::string id, double seconds, std::string subject = "PR #12") {
  auto fact = diaryFact(std::move(id), "Captured statement: Pull request merged.", seconds, std::move(subject));
  fact.periodIDs = {first};
  fact.observationIDs = {first};
  fact.sourceReferenceIDs = {"src-a"};
  return fact;
}

TEST(ActivityOutcomePairing, PairsAnAttemptWithWhatItsWindowShowedNext) {
  const auto outcomes =
      ActivityOutcomePairing::pair({shown("late", 9), click(2), shown("early", 5), shown("other", 3, "Inbox")});
  ASSERT_EQ(outcomes.size(), 1u);
  const auto& outcome = outcomes[0];
  EXPECT_EQ(outcome.text, "Observed outcome: Merge pull request; then shown: Captured statement: Pull request merged.");
  EXPECT_EQ(outcome.evidenceBasis, ActivityEvidenceBasis::observedInteraction);
  EXPECT_EQ(outcome.subject, "PR #12");
  EXPECT_EQ(outcome.observedAt, testing::morning(5));
  EXPECT_EQ(outcome.periodIDs, (std::vector<Uuid>{first, second}));
  EXPECT_EQ(outcome.sourceReferenceIDs, (std::vector<std::string>{"src-a", "src-b"}));
  EXPECT_TRUE(outcome.id.starts_with("outcome-"));
  EXPECT_EQ(ActivityOutcomePairing::pair({click(2), shown("early", 5)})[0].id, outcome.id);
  EXPECT_NE(ActivityOutcomePairing::pair({click(2), shown("late", 9)})[0].id, outcome.id);
}

TEST(ActivityOutcomePairing, NeedsALaterSightingWithinSeconds) {
  EXPECT_TRUE(ActivityOutcomePairing::pair({click(0), shown("slow", 10.5)}).empty());
  EXPECT_TRUE(ActivityOutcomePairing::pair({click(5), shown("before", 5)}).empty());
  EXPECT_TRUE(ActivityOutcomePairing::pair({click(0), interactionFact("v", "Viewed: Files", 1, "PR #12")}).empty());
  EXPECT_TRUE(ActivityOutcomePairing::pair({shown("only", 1)}).empty());
  const auto state =
      ActivityOutcomePairing::pair({click(0), interactionFact("s", "Observed state change: Merged", 4, "PR #12")});
  EXPECT_EQ(state.size(), 1u);
}

TEST(ActivityOutcomePairing, StaysWithinTheLimitsOfADiaryFact) {
  auto attempt = interactionFact("a", "Activation attempt: " + std::string(500, 'x'), 0, "W");
  auto screen = diaryFact("b", std::string(900, 'y'), 1, "W");
  for (int index = 0; index < 70; ++index) {
    attempt.periodIDs.push_back(Uuid::random());
    screen.observationIDs.push_back(Uuid::random());
  }
  const auto outcome = ActivityOutcomePairing::pair({attempt, screen}).at(0);
  EXPECT_LE(characterCount(outcome.text), 400u);
  EXPECT_LE(outcome.periodIDs.size(), 64u);
  EXPECT_LE(outcome.observationIDs.size(), 8u);
}

}  // namespace
}  // namespace tessaryn
