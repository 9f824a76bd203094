#include "tessaryn/activity/synthesis/narrative_synthesis.hpp"

#include <gtest/gtest.h>

#include "scripted_models.hpp"
#include "support/activity/processing_failure_code.hpp"
#include "support/diary_fixtures.hpp"
#include "support/present.hpp"
#include "tessaryn/activity/diary/narrative_claims.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"

namespace tessaryn {
namespace {

using namespace ActivityNarrativeSynthesis;
using Code = ActivityProcessingFailure::Code;
using testing::ScriptedNarrativeModel;

const std::string label = "Apple on-device narrative \u00B7 model-reviewed support";

ActivityDiaryResponse narrated(const ActivityDiaryRequest& request, ScriptedNarrativeModel& model) {
  return synthesize(request, label, model.fits(), model.write(), model.verify(), {});
}

Code failureOf(const ActivityDiaryRequest& request, ScriptedNarrativeModel& model) {
  return testing::failureCodeOf([&] { narrated(request, model); });
}

ScriptedNarrativeModel answering(const std::vector<ActivityNarrativeDraftClaim>& claims) {
  ScriptedNarrativeModel model;
  model.claims = [claims](std::string_view, std::size_t) { return claims; };
  return model;
}

TEST(ActivityNarrativeSynthesis, WritesAndVerifiesOnePacket) {
  auto model = answering({{"The build failed.", {"E0"}}, {"Unsupported.", {"E0"}}});
  model.support = [](std::string_view prompt) {
    return prompt.starts_with("[C0] Unsupported.") ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{0};
  };
  auto request = testing::diaryRequest(testing::numberedFacts(1));
  const auto response = narrated(request, model);
  ASSERT_EQ(model.written.size(), 1u);
  EXPECT_TRUE(model.written[0].ends_with("\nWrite at most 8 claims. This is the final holistic account."));
  ASSERT_EQ(model.verified.size(), 2u);
  EXPECT_EQ(model.verified[0],
            "[C0] The build failed.\nCITED ORIGINAL EVIDENCE:\n[S0] visibleMaterial \u00B7 Release checklist \u00B7 "
            "observed 2026-01-02T09:00:00Z\nThe build failed at step 0.");
  EXPECT_EQ(response.claims, (std::vector<ActivityNarrativeDraftClaim>{{"The build failed.", {"f0"}}}));
  EXPECT_EQ(response.modelCalls, 3);
  EXPECT_EQ(response.rejectedClaims, 1);
  EXPECT_EQ(response.model, label);
  EXPECT_EQ(response.revision, "r1");
  EXPECT_TRUE(response.factIDs.empty());
  EXPECT_FALSE(response.contextRevision || response.memory || response.moreWork || response.cachedPackets);
  request.context = ActivityDiaryContext{"d", "c9", testing::morning(-60), std::string(6000, 'x')};
  EXPECT_EQ(narrated(request, model).contextRevision, "c9");
}

TEST(ActivityNarrativeSynthesis, RefusesRequestsItCannotAnswer) {
  auto model = answering({{"Seen.", {"E0"}}});
  EXPECT_EQ(failureOf(testing::diaryRequest({}), model), Code::noEvidence);
  EXPECT_EQ(failureOf(testing::diaryRequest(testing::numberedFacts(321)), model), Code::noEvidence);
  EXPECT_EQ(failureOf(testing::diaryRequest(testing::numberedFacts(8193), ActivityDiaryLevel::day), model),
            Code::noEvidence);
  auto wordy = testing::diaryRequest(testing::numberedFacts(1));
  wordy.context = ActivityDiaryContext{"d", "c", testing::morning(), std::string(6001, 'x')};
  EXPECT_EQ(failureOf(wordy, model), Code::noEvidence);
  auto twins = testing::diaryRequest(testing::numberedFacts(2));
  twins.candidates[1].id = "f0";
  EXPECT_EQ(failureOf(twins, model), Code::noEvidence);
  EXPECT_EQ(model.fitCalls, 0u);
  EXPECT_NO_THROW(narrated(testing::diaryRequest(testing::numberedFacts(8192), ActivityDiaryLevel::day), model));
}

TEST(ActivityNarrativeSynthesis, ScreensDraftsBeforeVerifyingThem) {
  auto facts = testing::numberedFacts(7);
  facts.push_back(testing::interactionFact("attempt", "Keyboard action attempt: Save in Editor", 9));
  std::vector<std::string> seventeen;
  seventeen.reserve(17);
  for (int index = 0; index < 17; ++index) seventeen.push_back("E" + std::to_string(index % 8));
  auto model = answering({
      {"Twice.", {"E0", "E0"}},
      {"Past the end.", {"E8"}},
      {"Leading zero.", {"E01"}},
      {"Nothing cited.", {}},
      {"Link https://x.", {"E1"}},
      {"Carriage\rreturn.", {"E1"}},
      {"You saved the editor.", {"E7"}},
      {"Tab\tand line\nfeed.", {"E1"}},
  });
  const auto response = narrated(testing::diaryRequest(facts), model);
  EXPECT_EQ(model.verified.size(), 1u);
  EXPECT_EQ(response.rejectedClaims, 7);
  EXPECT_EQ(testing::present(response.claims).size(), 1u);

  auto many = answering({{"Seventeen.", seventeen}});
  EXPECT_EQ(failureOf(testing::diaryRequest(facts), many), Code::invalidResponse);
  EXPECT_TRUE(many.verified.empty());
}

TEST(ActivityNarrativeSynthesis, RefusesAnswersOutsideTheirShape) {
  const auto request = testing::diaryRequest(testing::numberedFacts(1));
  auto nine = answering(std::vector<ActivityNarrativeDraftClaim>(9, {"http://", {"E9"}}));
  EXPECT_EQ(failureOf(request, nine), Code::invalidResponse);
  EXPECT_TRUE(nine.verified.empty());
  for (const std::vector<std::int64_t>& answer : {std::vector<std::int64_t>{1}, std::vector<std::int64_t>{0, 0}}) {
    auto model = answering({{"Seen.", {"E0"}}});
    model.support = [answer](std::string_view) { return answer; };
    EXPECT_EQ(failureOf(request, model), Code::invalidResponse);
  }
  auto nothing = answering({{"Seen.", {"E0"}}});
  nothing.support = [](std::string_view) { return std::vector<std::int64_t>{}; };
  EXPECT_EQ(failureOf(request, nothing), Code::invalidResponse);
  auto tight = answering({{"Seen.", {"E0"}}});
  tight.verifyBudget = 10;
  EXPECT_EQ(failureOf(request, tight), Code::contextLimit);
  EXPECT_TRUE(tight.verified.empty());
}

TEST(ActivityNarrativeSynthesis, FoldsClaimsOfOneWording) {
  auto model = answering({{"The Build  failed.", {"E1"}}, {"the build\nfailed.", {"E0"}}, {"Other.", {"E2"}}});
  const auto response = narrated(testing::diaryRequest(testing::numberedFacts(3)), model);
  EXPECT_EQ(response.claims,
            (std::vector<ActivityNarrativeDraftClaim>{{"The Build  failed.", {"f0", "f1"}}, {"Other.", {"f2"}}}));
}

TEST(ActivityNarrativeSynthesis, RepacksVerifiedClaimsUntilOnePacketHoldsThem) {
  ScriptedNarrativeModel model;
  model.maximumEntries = 4;
  model.claims = [](std::string_view prompt, std::size_t) { return testing::pairingClaims(prompt); };
  const auto facts = testing::numberedFacts(16);
  const auto response = narrated(testing::diaryRequest(facts), model);
  // 16 nodes in four packets of four, two claims each; eight nodes in two packets; four in one.
  EXPECT_EQ(model.written.size(), 4u + 2 + 1);
  EXPECT_TRUE(model.written[0].ends_with(
      "\nWrite at most 2 claims. This is a partial context packet; preserve its useful developments for the later "
      "holistic pass."));
  EXPECT_NE(model.written[4].find("Source-linked synthesis of Release checklist; original event timing remains "
                                  "qualified\nThe discussion reported: The build failed at step 0."),
            std::string::npos);
  const auto& claims = testing::present(response.claims);
  ASSERT_EQ(claims.size(), 2u);
  EXPECT_EQ(claims.at(0).factIDs.size(), 8u);
  EXPECT_NO_THROW(ActivityNarrativeSynthesis::claims(claims, facts));

  ScriptedNarrativeModel stuck;
  stuck.maximumEntries = 1;
  stuck.claims = [](std::string_view prompt, std::size_t) { return testing::pairingClaims(prompt); };
  EXPECT_EQ(failureOf(testing::diaryRequest(testing::numberedFacts(2)), stuck), Code::contextLimit);
}

TEST(ActivityNarrativeSynthesis, ReturnsOnlyClaimsADiaryCanStore) {
  std::vector<ActivityDiaryFact> attempts;
  attempts.reserve(200);
  for (int index = 0; index < 200; ++index) {
    attempts.push_back(testing::interactionFact("a" + std::to_string(index),
                                                "Activation attempt: Button " + std::to_string(index), index));
  }
  ScriptedNarrativeModel model;
  model.maximumEntries = 16;
  model.claims = [](std::string_view prompt, std::size_t call) {
    const auto cited = [](std::size_t count) {
      std::vector<std::string> references;
      references.reserve(count);
      for (std::size_t index = 0; index < count; ++index) references.push_back("E" + std::to_string(index));
      return references;
    };
    const std::size_t entries = testing::entriesIn(prompt);
    if (entries == 16 || call < 13) {
      return std::vector<ActivityNarrativeDraftClaim>{
          {"Attempted presses, pass " + std::to_string(call) + ".", cited(entries)},
          {"You pressed and completed them.", {"E0"}}};
    }
    // The thirteen claims of the first stage cite all 200 attempts between them.
    return std::vector<ActivityNarrativeDraftClaim>{{"Attempted presses, all of them.", cited(13)},
                                                    {"Attempted presses, most of them.", cited(12)},
                                                    {"You pressed and completed them.", {"E0"}}};
  };
  const auto response = narrated(testing::diaryRequest(attempts, ActivityDiaryLevel::day), model);
  EXPECT_EQ(model.verified.size(), 14u);
  EXPECT_EQ(response.rejectedClaims, 15);
  const auto& claims = testing::present(response.claims);
  ASSERT_EQ(claims.size(), 1u);
  EXPECT_EQ(claims.at(0).factIDs.size(), 192u);
  EXPECT_NO_THROW(ActivityNarrativeSynthesis::claims(claims, attempts));
}

}  // namespace
}  // namespace tessaryn
