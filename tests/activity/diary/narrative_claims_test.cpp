#include "tessaryn/activity/diary/narrative_claims.hpp"

#include <gtest/gtest.h>

#include "support/diary_fixtures.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"

namespace tessaryn {
namespace {

using namespace ActivityNarrativeSynthesis;
using testing::diaryFact;
using testing::interactionFact;

const Uuid periodA = *Uuid::parse("00000000-0000-0000-0000-00000000000A");
const Uuid periodB = *Uuid::parse("00000000-0000-0000-0000-00000000000B");

std::vector<ActivityDiaryFact> facts() {
  auto seen = diaryFact("f1", "Captured statement: The release is blocked.");
  seen.periodIDs = {periodB, periodA};
  seen.sourceReferenceIDs = {"src-b"};
  auto again = diaryFact("f2", "Captured statement: Approval is pending.");
  again.periodIDs = {periodA};
  again.sourceReferenceIDs = {"src-a", "src-b"};
  again.evidenceBasis = ActivityEvidenceBasis::visibleMaterial;
  auto tried = interactionFact("f3", "Keyboard action attempt: Save in Editor");
  auto clicked = interactionFact("f4", "Activation attempt: Merge");
  return {seen, again, tried, clicked};
}

bool refused(const std::vector<ActivityNarrativeDraftClaim>& drafts, const std::vector<ActivityDiaryFact>& given) {
  try {
    claims(drafts, given);
    return false;
  } catch (const ActivityProcessingFailure& failure) {
    return failure.code == ActivityProcessingFailure::Code::invalidResponse;
  }
}

TEST(ActivityNarrativeClaims, ScreensTheirText) {
  EXPECT_TRUE(screenClaimText(std::string(700, 'a')));
  EXPECT_TRUE(screenClaimText("tab\there"));
  EXPECT_FALSE(screenClaimText(std::string(701, 'a')));
  EXPECT_FALSE(screenClaimText(" \n "));
  EXPECT_FALSE(screenClaimText("see file:notes"));
  EXPECT_FALSE(screenClaimText("carriage\rreturn"));
}

TEST(ActivityNarrativeClaims, GatherTheProvenanceOfTheirFacts) {
  const auto built = claims({{"The release is blocked pending approval.", {"f2", "f1"}}}, facts());
  ASSERT_EQ(built.size(), 1u);
  const auto& claim = built[0];
  EXPECT_EQ(claim.id, "claim-0");
  EXPECT_EQ(claim.factIDs, (std::vector<std::string>{"f1", "f2"}));
  EXPECT_EQ(claim.sourceReferenceIDs, (std::vector<std::string>{"src-a", "src-b"}));
  EXPECT_EQ(claim.periodIDs, (std::vector<Uuid>{periodA, periodB}));
  EXPECT_EQ(claim.evidenceBases, std::vector<ActivityEvidenceBasis>{ActivityEvidenceBasis::visibleMaterial});
  const auto mixed = claims({{"A save was attempted.", {"f3"}}, {"It is blocked.", {"f1", "f3"}}}, facts());
  EXPECT_EQ(mixed[1].id, "claim-1");
  EXPECT_EQ(mixed[1].evidenceBases, (std::vector<ActivityEvidenceBasis>{ActivityEvidenceBasis::observedInteraction,
                                                                        ActivityEvidenceBasis::visibleMaterial}));
}

TEST(ActivityNarrativeClaims, RefuseAWholeListForOneBadDraft) {
  const ActivityNarrativeDraftClaim good{"The release is blocked.", {"f1"}};
  EXPECT_TRUE(refused({}, facts()));
  EXPECT_TRUE(refused(std::vector<ActivityNarrativeDraftClaim>(9, good), facts()));
  EXPECT_FALSE(refused(std::vector<ActivityNarrativeDraftClaim>(8, good), facts()));
  EXPECT_TRUE(refused({good, {"Twice.", {"f1", "f1"}}}, facts()));
  EXPECT_TRUE(refused({good, {"Unknown.", {"f9"}}}, facts()));
  EXPECT_TRUE(refused({good, {"None.", {}}}, facts()));
  EXPECT_TRUE(refused({good, {"Link http://x.", {"f1"}}}, facts()));
  auto twins = facts();
  twins.push_back(twins[0]);
  EXPECT_TRUE(refused({good}, twins));

  std::vector<ActivityDiaryFact> many;
  std::vector<std::string> ids;
  for (int index = 0; index < 193; ++index) {
    many.push_back(diaryFact("m" + std::to_string(index), "Captured statement: Seen."));
    ids.push_back(many.back().id);
  }
  EXPECT_TRUE(refused({{"Many.", ids}}, many));
  ids.pop_back();
  EXPECT_FALSE(refused({{"Many.", ids}}, many));
}

TEST(ActivityNarrativeClaims, TellAttemptsAsAttempts) {
  EXPECT_FALSE(refused({{"You attempted to save the editor.", {"f3"}}}, facts()));
  EXPECT_FALSE(refused({{"A merge attempt was seen.", {"f3", "f4"}}}, facts()));
  EXPECT_TRUE(refused({{"You attempted to save and saved the editor.", {"f3"}}}, facts()));
  EXPECT_TRUE(refused({{"You saved the editor.", {"f3"}}}, facts()));
  EXPECT_FALSE(refused({{"You saved the editor while the release was blocked.", {"f1", "f3"}}}, facts()));
}

TEST(ActivityNarrativeClaims, MatchOnlyTheListTheyRebuild) {
  const auto built = claims({{"It is blocked.", {"f1"}}, {"Approval is pending.", {"f2"}}}, facts());
  EXPECT_TRUE(claimsMatchFacts(built, facts()));
  auto renumbered = built;
  renumbered[0].id = "claim-1";
  EXPECT_FALSE(claimsMatchFacts(renumbered, facts()));
  auto unsorted = built;
  unsorted[1].sourceReferenceIDs = {"src-b", "src-a"};
  EXPECT_FALSE(claimsMatchFacts(unsorted, facts()));
  EXPECT_FALSE(claimsMatchFacts({}, facts()));
}

TEST(ActivityNarrativeClaims, NumberTheDiaryText) {
  const std::string opening =
      "Derived account from sampled evidence; source reports and observed actions remain distinct.\n\n";
  EXPECT_EQ(opening.size(), 93u);
  EXPECT_EQ(narrativeText({}), opening);
  const auto built = claims({{"It is blocked.", {"f1"}}, {"Approval is pending.", {"f2"}}}, facts());
  EXPECT_EQ(narrativeText(built), opening + "It is blocked. [1]\n\nApproval is pending. [2]");
}

}  // namespace
}  // namespace tessaryn
