#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "speakers_fixture.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/library/speakers/diarization/speaker_window_evidence.hpp"
#include "tessaryn/library/speakers/diarization/speaker_window_refinement.hpp"

namespace tessaryn {
namespace {

using testing::axis;
using testing::profileOf;
using Status = SpeakerWindowEvidence::Status;

TEST(SpeakerWindowRefinement, CutsWindowsOfOneVoiceFromValidTurns) {
  EXPECT_EQ(SpeakerWindowRefinement::windows({{0, 25, "A"}}, 10),
            (std::vector<SpeakerTurn>{{0, 10, "A"}, {10, 20, "A"}, {20, 25, "A"}}));
  EXPECT_EQ(SpeakerWindowRefinement::windows({{0, 21, "A"}}, 10).size(), 2U);
  for (const double length : {1.49, 10.01, std::numeric_limits<double>::infinity()}) {
    EXPECT_TRUE(SpeakerWindowRefinement::windows({{0, 25, "A"}}, length).empty()) << length;
  }
  EXPECT_EQ(SpeakerWindowRefinement::windows({{0, 3, "A"}}, 1.5).size(), 2U);
  // Invalid turns give nothing and block nothing; another voice blocks the windows it overlaps at all,
  // on either side.
  const auto cut = SpeakerWindowRefinement::windows({{-1, 30, "B"}, {5, 5, "B"}, {0, 20, "A"}, {19.9, 22, "C"}}, 10);
  EXPECT_EQ(cut, (std::vector<SpeakerTurn>{{0, 10, "A"}}));
  // The same voice's other turns do not block.
  EXPECT_EQ(SpeakerWindowRefinement::windows({{0, 10, "A"}, {5, 15, "A"}}, 10),
            (std::vector<SpeakerTurn>{{0, 10, "A"}, {5, 15, "A"}}));
  // Times so large that the length adds nothing still end.
  EXPECT_TRUE(SpeakerWindowRefinement::windows({{1e300, std::numeric_limits<double>::max(), "A"}}, 10).empty());
}

/// A 40 s turn of cluster "X" whose middle windows are recognised as the profile.
struct Scene {
  SpeakerProfile pat = profileOf("Pat", {axis({0})});
  SpeakerProfile quinn = profileOf("Quinn", {axis({1})});
  DiarizationOutcome outcome{{{0, 40, "X"}}, {{"X", axis({2})}}, {}};
  std::vector<SpeakerWindowEmbedding> windows{{{0, 10, "X"}, axis({2})},
                                              {{10, 20, "X"}, {1, 0, 0.1f, 0}},
                                              {{20, 30, "X"}, {1, 0, 0.2f, 0}},
                                              {{30, 40, "X"}, axis({3})}};
};

TEST(SpeakerWindowRefinement, CutsConfirmedStretchesOutOfACluster) {
  Scene scene;
  const auto refined =
      SpeakerWindowRefinement::refine(scene.outcome, scene.windows, {scene.pat, scene.quinn}, 0.8, 0.05);
  const std::string pat = SpeakerWindowRefinement::refinedKey(scene.pat.id);
  EXPECT_EQ(refined.turns, (std::vector<SpeakerTurn>{{0, 10, "X"}, {10, 20, pat}, {20, 30, pat}, {30, 40, "X"}}));
  EXPECT_FALSE(refined.embeddings.contains("X"));
  EXPECT_EQ(refined.speakerNames.at(pat), "Pat");
  // The better of the two windows gives the embedding, normalised.
  const auto& vector = refined.embeddings.at(pat);
  EXPECT_NEAR(vector[2], 0.1 / std::sqrt(1.01), 1e-6);
}

TEST(SpeakerWindowRefinement, ConfirmsOnlyTouchingAgreeingNeighbours) {
  Scene scene;
  scene.windows[2].turn = {20.06, 30, "X"};  // 0.06 s apart: not touching
  EXPECT_EQ(SpeakerWindowRefinement::refine(scene.outcome, scene.windows, {scene.pat, scene.quinn}, 0.8, 0.05),
            scene.outcome);
  Scene apart;
  apart.windows[1].vector = {1, 0.9f, 0, 0};  // still Pat on its own, but unlike its neighbour (0.68 vs 0.70)
  apart.windows[2].vector = {1, -0.9f, 0, 0};
  EXPECT_EQ(SpeakerWindowRefinement::refine(apart.outcome, apart.windows, {apart.pat, apart.quinn}, 0.7, 0.05),
            apart.outcome);
}

TEST(SpeakerWindowRefinement, MergesAClusterRecognisedAsAWhole) {
  Scene scene;
  scene.outcome.turns.push_back({50, 60, "Y"});
  scene.outcome.embeddings["Y"] = axis({0});
  const auto refined =
      SpeakerWindowRefinement::refine(scene.outcome, scene.windows, {scene.pat, scene.quinn}, 0.8, 0.05);
  const std::string pat = SpeakerWindowRefinement::refinedKey(scene.pat.id);
  EXPECT_EQ(refined.turns.back(), (SpeakerTurn{50, 60, pat}));
  EXPECT_FALSE(refined.embeddings.contains("Y"));
}

TEST(SpeakerWindowRefinement, LeavesAConsistentClusterAndAnyDoubtfulProfileAlone) {
  Scene consistent;
  consistent.outcome.embeddings["X"] = axis({0});  // X is Pat as a whole, and so are its windows
  consistent.windows = {{{0, 10, "X"}, axis({0})}, {{10, 20, "X"}, axis({0})}};
  EXPECT_EQ(SpeakerWindowRefinement::refine(consistent.outcome, consistent.windows, {consistent.pat}, 0.8, 0.05),
            consistent.outcome);
  Scene doubtful;
  SpeakerProfile mixed = profileOf("Mixed", {axis({0}), axis({1})});
  EXPECT_EQ(SpeakerWindowRefinement::refine(doubtful.outcome, doubtful.windows, {doubtful.pat, mixed}, 0.8, 0.05),
            doubtful.outcome);
  EXPECT_EQ(SpeakerWindowRefinement::refine(doubtful.outcome, {}, {doubtful.pat}, 0.8, 0.05), doubtful.outcome);
}

TEST(SpeakerWindowEvidence, JudgesEachWindowAgainstItsCluster) {
  const auto bea = profileOf("Bea", {axis({0})});
  const auto bob = profileOf("bob", {axis({1})});
  const std::vector<SpeakerWindowEmbedding> windows{
      {{0, 8, "1"}, axis({0})}, {{8, 16, "2"}, axis({0})}, {{16, 24, "3"}, axis({1})}, {{24, 30, "4"}, axis({2})}};
  const auto evidence = SpeakerWindowEvidence::evaluate({{"3", axis({0})}}, windows, {bob, bea},
                                                        {{"1", "Bea"}, {"3", "bob"}, {"4", "Cy"}}, 0.8, 0.05);
  ASSERT_EQ(evidence.size(), 4U);
  EXPECT_EQ(evidence[0].status, Status::supportsGroup);
  EXPECT_EQ(evidence[1].status, Status::recognized);
  EXPECT_EQ(evidence[2].status, Status::supportsGroup);  // the map's name wins over the cluster's match
  EXPECT_EQ(evidence[2].assignedName, "bob");
  EXPECT_EQ(evidence[3], (SpeakerWindowEvidence{24, 30, "4", "Cy", std::nullopt, "Bea", 0, 0, Status::uncertain}));
  EXPECT_EQ(evidence[0].bestName, "Bea");
  EXPECT_NEAR(evidence[0].bestScore, 1, 1e-6);
  EXPECT_EQ(evidence[0].runnerUpScore, 0);
  // The same name in another case is another voice.
  EXPECT_EQ(SpeakerWindowEvidence::evaluate({}, {windows[0]}, {bea}, {{"1", "bea"}}, 0.8, 0.05)[0].status,
            Status::conflictsWithGroup);
}

TEST(SpeakerWindowEvidence, WithoutProfilesNothingIsRecognised) {
  const auto evidence = SpeakerWindowEvidence::evaluate({}, {{{0, 8, "1"}, axis({0})}}, {}, {{"1", "Ana"}}, 0.8, 0.05);
  EXPECT_EQ(evidence[0],
            (SpeakerWindowEvidence{0, 8, "1", "Ana", std::nullopt, std::nullopt, 0, 0, Status::uncertain}));
}

SpeakerWindowEvidence window(Status status, std::optional<std::string> suggested = std::nullopt) {
  return SpeakerWindowEvidence{0, 1, "1", std::nullopt, std::move(suggested), std::nullopt, 0, 0, status};
}

TEST(SpeakerWindowEvidence, SummarisesAGroupGravestFirst) {
  EXPECT_FALSE(SpeakerWindowEvidence::groupStatus({}));
  const struct {
    std::vector<SpeakerWindowEvidence> group;
    Status expected;
  } cases[] = {
      {{window(Status::supportsGroup), window(Status::overlappingSpeech), window(Status::multipleSpeakers)},
       Status::overlappingSpeech},
      {{window(Status::conflictsWithGroup), window(Status::multipleSpeakers)}, Status::multipleSpeakers},
      {{window(Status::supportsGroup), window(Status::conflictsWithGroup)}, Status::conflictsWithGroup},
      {{window(Status::supportsGroup, "Ana"), window(Status::supportsGroup, "Bob")}, Status::multipleSpeakers},
      {{window(Status::recognized, "Ana"), window(Status::supportsGroup, "Ana")}, Status::supportsGroup},
      {{window(Status::recognized, "Ana"), window(Status::uncertain)}, Status::recognized},
      {{window(Status::insufficientEvidence), window(Status::uncertain)}, Status::uncertain},
      {{window(Status::insufficientEvidence), window(Status::insufficientEvidence)}, Status::insufficientEvidence},
  };
  for (const auto& test : cases) EXPECT_EQ(SpeakerWindowEvidence::groupStatus(test.group), test.expected);
}

TEST(SpeakerWindowEvidence, CodesItsStatusByName) {
  const auto evidence = window(Status::overlappingSpeech);
  const std::string text = TessarynJSON::encode(evidence);
  EXPECT_NE(text.find("\"overlappingSpeech\""), std::string::npos);
  EXPECT_EQ(text.find("assignedName"), std::string::npos);
  EXPECT_EQ(TessarynJSON::decode<SpeakerWindowEvidence>(text), evidence);
  std::string wrongCase = text;
  wrongCase.replace(wrongCase.find("overlappingSpeech"), 17, "OverlappingSpeech");
  EXPECT_THROW(TessarynJSON::decode<SpeakerWindowEvidence>(wrongCase), json::DecodingError);
}

}  // namespace
}  // namespace tessaryn
