#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "speakers_fixture.hpp"
#include "support/library/speakers/scripted_sample_extractor.hpp"
#include "tessaryn/library/speakers/profiles/speaker_profile_health.hpp"
#include "tessaryn/library/speakers/profiles/speaker_training_policy.hpp"

namespace tessaryn {
namespace {

using testing::axis;
using testing::recordingStart;
using Assessment = SpeakerTrainingPolicy::Assessment;

/// Two records whose cosine is `cosine`, from meetings of the given titles, learned automatically.
SpeakerProfile withPair(const std::string& name, double cosine, const std::optional<std::string>& first = std::nullopt,
                        const std::optional<std::string>& second = std::nullopt) {
  SpeakerProfile profile{Uuid::random(), name, {}, 0, recordingStart()};
  profile.embeddings.push_back({axis({0}), Uuid::random(), first, recordingStart(), std::nullopt});
  profile.embeddings.push_back({{static_cast<float>(cosine), static_cast<float>(std::sqrt(1 - cosine * cosine)), 0, 0},
                                Uuid::random(),
                                second,
                                recordingStart(),
                                std::nullopt});
  return profile;
}

TEST(SpeakerProfileHealth, FindsMixedProfilesBelowTheThreshold) {
  EXPECT_TRUE(SpeakerProfileHealth::findings({withPair("Ana", 0.7001)}).empty());
  const auto found = SpeakerProfileHealth::findings({withPair("Ann", 0.42, "Standup", "Review")});
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].id(), "mixed:Ann");
  EXPECT_EQ(found[0].sourceTitles, (std::vector<std::string>{"Review", "Standup"}));
  EXPECT_EQ(
      found[0].message(),
      "\"Ann\" has differing voice samples (0.42 alike; review threshold 0.70). This can mean different recording "
      "conditions or another speaker. Review the saved samples. Recordings from: Review, Standup.");
  // Without titles there is no list; one title is named once.
  EXPECT_TRUE(SpeakerProfileHealth::findings({withPair("Ann", 0.4)})[0].message().ends_with("saved samples."));
  EXPECT_EQ(SpeakerProfileHealth::findings({withPair("Ann", 0.4, "Same", "Same")})[0].sourceTitles,
            (std::vector<std::string>{"Same"}));
  // Vectors of different length are 0 alike: mixed.
  SpeakerProfile lengths{Uuid::random(), "Len", {}, 0, recordingStart()};
  lengths.embeddings = {{axis({0}, 3), {}, {}, {}, {}}, {axis({0}), {}, {}, {}, {}}};
  EXPECT_EQ(SpeakerProfileHealth::findings({lengths}).size(), 1U);
}

TEST(SpeakerProfileHealth, NeverComparesTwoTaughtSamples) {
  SpeakerProfile taught = withPair("Ana", 0.1);
  for (auto& record : taught.embeddings) record.enrollmentID = Uuid::random();
  EXPECT_TRUE(SpeakerProfileHealth::findings({taught}).empty());
  SpeakerProfile single{Uuid::random(), "One", {{axis({0}), {}, {}, {}, {}}}, 0, recordingStart()};
  EXPECT_TRUE(SpeakerProfileHealth::findings({single}).empty());
  EXPECT_TRUE(SpeakerProfileHealth::findings({}).empty());
}

TEST(SpeakerProfileHealth, FindsCollisionsInNameOrder) {
  const auto b = testing::profileOf("b", {axis({0})});
  const auto a = testing::profileOf("A", {testing::atCosine(0.9)});
  const auto found = SpeakerProfileHealth::findings({b, a});
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].profileName, "A");
  EXPECT_EQ(found[0].id(), "collision:A:b");
  EXPECT_EQ(found[0].message(),
            "\"A\" and \"b\" hold the same voice (0.90 alike). If they are one person, rename one into the other; if "
            "not, forget the wrong one.");
  const auto twin = testing::profileOf("Sam", {axis({1})});
  EXPECT_EQ(SpeakerProfileHealth::findings({twin, twin})[0].id(), "collision:Sam:Sam");
  EXPECT_TRUE(SpeakerProfileHealth::findings({b, testing::profileOf("C", {axis({1})})}).empty());
}

TEST(SpeakerTrainingPolicy, AssessesAgainstTheProfileAndItsCompetitors) {
  // Own and competitor scores from the sample axis({0}).
  const auto target = [](double own) { return testing::profileOf("Ana", {testing::atCosine(own)}); };
  const auto competitor = testing::profileOf("Bob", {testing::atCosine(0.85)});
  struct Case {
    double own;
    bool weak;
    Assessment expected;
  };
  const Case cases[] = {
      {0.83, false, Assessment::ambiguous()},
      {0.78, false, Assessment::competingVoice("Bob")},
      {0.92, false, Assessment::compatible()},
  };
  for (const auto& test : cases) {
    const auto profile = target(test.own);
    EXPECT_EQ(SpeakerTrainingPolicy::assess(axis({0}), profile, {profile, competitor}, test.weak), test.expected)
        << test.own;
  }
  const auto weak = target(0.65);
  EXPECT_EQ(SpeakerTrainingPolicy::assess(axis({0}), weak, {weak}, false), Assessment::insufficientEvidence());
  EXPECT_EQ(SpeakerTrainingPolicy::assess(axis({0}), weak, {weak}, true), Assessment::compatible());
}

TEST(SpeakerTrainingPolicy, TakesANewVoiceUnlessAnotherClaimsIt) {
  const SpeakerProfile fresh{Uuid::random(), "New", {}, 0, recordingStart()};
  EXPECT_EQ(SpeakerTrainingPolicy::assess(axis({0}), fresh, {testing::profileOf("Bob", {axis({1})})}, false),
            Assessment::compatible());
  // A record of the old form, kept as found, scores 4 / 5: exactly 0.8.
  const SpeakerProfile bob{Uuid::random(), "Bob", {{{4, 3, 0, 0}, {}, {}, recordingStart(), {}}}, 0, recordingStart()};
  EXPECT_EQ(SpeakerTrainingPolicy::assess(axis({0}), fresh, {bob}, false), Assessment::competingVoice("Bob"));
  // Another letter case is the same person; blanks around the name are not.
  EXPECT_EQ(SpeakerTrainingPolicy::assess(axis({0}), fresh, {testing::profileOf("NEW", {axis({0})})}, false),
            Assessment::compatible());
  EXPECT_EQ(SpeakerTrainingPolicy::assess(axis({0}), fresh, {testing::profileOf(" New", {axis({0})})}, false),
            Assessment::competingVoice(" New"));
  // Nothing to compare with.
  const auto other = testing::profileOf("Ana", {axis({0}, 3)});
  EXPECT_EQ(SpeakerTrainingPolicy::assess(axis({0}), other, {}, true), Assessment::insufficientEvidence());
  EXPECT_EQ(SpeakerTrainingPolicy::assess(axis({}, 4), fresh, {}, true), Assessment::insufficientEvidence());
}

TEST(SpeakerTrainingPolicy, WordsEachAnswerForTheReviewClips) {
  EXPECT_FALSE(Assessment::compatible().clipMessage());
  EXPECT_EQ(Assessment::competingVoice("Bob").clipMessage(),
            "This clip strongly matches Bob. You can save the name without adding this clip to a voice fingerprint.");
  EXPECT_EQ(Assessment::ambiguous().clipMessage(),
            "This clip matches more than one saved voice. You can save the name without adding this clip to a voice "
            "fingerprint.");
  EXPECT_EQ(Assessment::insufficientEvidence().clipMessage(),
            "This clip is not a close enough match to update the saved voice. You can still save the name.");
}

TEST(SpeakerSampleExtractor, DefaultAnalysisCountsTheWholeRangeAsOneVoice) {
  testing::EmbeddingOnlyExtractor extractor(std::vector<float>{1, 2});
  const auto analysis = extractor.analyze("clip.wav", 3.0, 7.5, {});
  EXPECT_EQ(analysis, (SpeakerSampleAnalysis{std::vector<float>{1, 2}, 4.5, 0, 1, 0}));
  testing::EmbeddingOnlyExtractor silent(std::nullopt);
  EXPECT_FALSE(silent.analyze("clip.wav", 3.0, 7.5, {}).vector);
  EXPECT_TRUE((SpeakerSampleAnalysis{std::nullopt, 0, 0.2, 0, 0}).hasOverlap());
  EXPECT_FALSE((SpeakerSampleAnalysis{std::nullopt, 0, 0.19, 1, 0}).hasMultipleSpeakers());
}

}  // namespace
}  // namespace tessaryn
