#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "speakers_fixture.hpp"
#include "support/present.hpp"
#include "tessaryn/library/speakers/profiles/speaker_matcher.hpp"
#include "tessaryn/library/speakers/profiles/voice_vector.hpp"

namespace tessaryn {
namespace {

using testing::axis;
using testing::present;
using testing::profileOf;

constexpr float infinity = std::numeric_limits<float>::infinity();
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

TEST(VoiceVector, NormalisesToUnitLengthOrGivesNothing) {
  const auto unit = present(SpeakerMatcher::normalized(std::vector<float>{3, 4}));
  EXPECT_FLOAT_EQ(unit[0], 0.6f);
  EXPECT_FLOAT_EQ(unit[1], 0.8f);
  const std::vector<std::vector<float>> unusable = {
      {},
      {0, 0},
      {1, infinity},
      {notANumber, 1},
      // So small that the inverse of its length is beyond the float range.
      {1e-40f, 1e-40f}};
  for (const auto& vector : unusable) EXPECT_FALSE(SpeakerMatcher::normalized(vector)) << vector.size();
}

TEST(VoiceVector, CosineIsZeroForWhatCannotBeCompared) {
  const std::vector<float> vector{1, 2, 3};
  EXPECT_NEAR(SpeakerMatcher::cosineSimilarity(vector, vector), 1.0, 1e-12);
  EXPECT_NEAR(SpeakerMatcher::cosineSimilarity(vector, present(SpeakerMatcher::normalized(vector))), 1.0, 1e-7);
  EXPECT_EQ(SpeakerMatcher::cosineSimilarity(vector, std::vector<float>{1, 2}), 0);
  EXPECT_EQ(SpeakerMatcher::cosineSimilarity(std::vector<float>{}, std::vector<float>{}), 0);
  EXPECT_EQ(SpeakerMatcher::cosineSimilarity(vector, std::vector<float>{0, 0, 0}), 0);
  EXPECT_EQ(SpeakerMatcher::cosineSimilarity(vector, std::vector<float>{1, notANumber, 0}), 0);
  EXPECT_DOUBLE_EQ(SpeakerMatcher::cosineSimilarity(std::vector<float>{1, 0}, std::vector<float>{-1, 0}), -1);
}

TEST(SpeakerMatcher, AcceptsFromTheThresholdOn) {
  const auto ana = profileOf("Ana", {axis({0})});
  // 4 / 5 is 0.8 exactly.
  const auto matches = SpeakerMatcher::match({{"1", {4, 3, 0, 0}}, {"2", {4, 3.0005f, 0, 0}}}, {ana});
  ASSERT_EQ(matches.size(), 1U);
  EXPECT_EQ(matches.at("1"), (SpeakerMatch{"1", ana.id, "Ana", 0.8}));
  EXPECT_TRUE(SpeakerMatcher::match({{"1", axis({0})}}, {}).empty());
  EXPECT_TRUE(SpeakerMatcher::match({}, {ana}).empty());
}

TEST(SpeakerMatcher, WantsALeadOverTheRunnerUp) {
  const auto first = profileOf("First", {axis({0})});
  const auto second = profileOf("Second", {axis({1})});
  // Cosines 0.9 with the first and 0.86 or 0.84 with the second.
  const auto scored = [](double a, double b) {
    return std::vector<float>{static_cast<float>(a), static_cast<float>(b),
                              static_cast<float>(std::sqrt(std::max(0.0, 1 - a * a - b * b))), 0};
  };
  EXPECT_TRUE(SpeakerMatcher::match({{"1", scored(0.6, 0.57)}}, {first, second}, 0.5).empty());
  EXPECT_EQ(SpeakerMatcher::match({{"1", scored(0.6, 0.54)}}, {first, second}, 0.5).at("1").name, "First");
  // Two profiles with the same top score leave no lead at all.
  const auto twin = profileOf("Twin", {axis({0})});
  EXPECT_TRUE(SpeakerMatcher::match({{"1", axis({0})}}, {first, twin}, 0.1, 0.0001).empty());
  // A lead of exactly the margin is enough; with no margin asked for, even a tie is.
  EXPECT_EQ(SpeakerMatcher::match({{"1", axis({0})}}, {first, twin}, 0.1, 0).size(), 1U);
}

TEST(SpeakerMatcher, GivesEachProfileToItsClosestSpeakerOnly) {
  const auto ana = profileOf("Ana", {axis({0})});
  const auto bob = profileOf("Bob", {axis({1})});
  const auto matches =
      SpeakerMatcher::match({{"1", {0.9f, 0.1f, 0, 0}}, {"2", axis({0})}, {"10", {0.1f, 1, 0, 0}}}, {ana, bob});
  EXPECT_EQ(matches.at("2").name, "Ana");
  EXPECT_EQ(matches.at("10").name, "Bob");
  EXPECT_FALSE(matches.contains("1"));  // not offered its second best either
  // Equal similarity goes to the key that comes first: 2 before 10.
  const auto tied = SpeakerMatcher::match({{"10", axis({0})}, {"2", axis({0})}}, {ana});
  EXPECT_TRUE(tied.contains("2"));
  EXPECT_FALSE(tied.contains("10"));
}

TEST(SpeakerMatcher, ScoresOnlyComparableRecords) {
  auto mixedLengths = profileOf("Ana", {axis({0}, 3)});
  EXPECT_EQ(SpeakerMatcher::profileSimilarity(axis({0}), mixedLengths), 0);
  EXPECT_TRUE(SpeakerMatcher::match({{"1", axis({0})}}, {mixedLengths}, 0).size() == 1);  // score 0 at threshold 0
  EXPECT_TRUE(SpeakerMatcher::match({{"1", axis({0})}}, {mixedLengths}).empty());
  const auto opposite = profileOf("Opposite", {std::vector<float>{-1, 0, 0, 0}});
  EXPECT_EQ(SpeakerMatcher::profileSimilarity(axis({0}), opposite), 0);
}

TEST(SpeakerMatcher, OrdersKeysByNumberThenText) {
  EXPECT_EQ(SpeakerMatcher::orderedSpeakerIDs({"10", "2", "A", "01", "1"}),
            (std::vector<std::string>{"01", "1", "2", "10", "A"}));
  EXPECT_TRUE(SpeakerMatcher::speakerIDPrecedes("S10", "S2"));
  EXPECT_TRUE(SpeakerMatcher::speakerIDPrecedes("-3", "+2"));
  EXPECT_TRUE(SpeakerMatcher::speakerIDPrecedes("--1", "-2"));  // not a number, so text order
  // Beyond 64 bits a key is text.
  EXPECT_TRUE(SpeakerMatcher::speakerIDPrecedes("10000000000000000000", "9"));
  // Canonically equivalent keys are equal.
  EXPECT_FALSE(SpeakerMatcher::speakerIDPrecedes("e\xCC\x81", "\xC3\xA9"));
  EXPECT_FALSE(SpeakerMatcher::speakerIDPrecedes("\xC3\xA9", "e\xCC\x81"));
  // "2" < "10" < "1a" < "2" is a cycle; the order is still a fixed permutation.
  const auto once = SpeakerMatcher::orderedSpeakerIDs({"1a", "2", "10"});
  EXPECT_EQ(once, SpeakerMatcher::orderedSpeakerIDs({"10", "1a", "2"}));
  EXPECT_EQ(once.size(), 3U);
}

TEST(SpeakerMatcher, ChoosesEligibleProfilesByParticipant) {
  auto alice = profileOf("alice", {axis({0})});
  auto carol = profileOf("Carol", {});
  carol.learn(axis({1}), Uuid::random(), Uuid::random(), std::nullopt, testing::recordingStart());  // taught
  auto dave = SpeakerProfile{Uuid::random(), "Dave", {}, 0, testing::recordingStart()};
  dave.learn(axis({2}), std::nullopt, std::nullopt, testing::recordingStart());  // learned only
  const std::vector<SpeakerProfile> all{alice, carol, dave};
  const std::vector<Participant> participants{{"  Alice \n", std::nullopt, false}, {"Bob", std::nullopt, false}};
  const auto eligible = SpeakerMatcher::eligibleProfiles(all, participants);
  ASSERT_EQ(eligible.size(), 2U);
  EXPECT_EQ(eligible[0].name, "alice");
  EXPECT_EQ(eligible[1].name, "Carol");
  EXPECT_EQ(SpeakerMatcher::eligibleProfiles(all, {{"Zed", std::nullopt, false}}).size(), 3U);
  EXPECT_EQ(SpeakerMatcher::eligibleProfiles(all, {{"  ", std::nullopt, false}}).size(), 3U);
}

}  // namespace
}  // namespace tessaryn
