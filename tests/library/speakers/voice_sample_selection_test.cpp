#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "speakers_fixture.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/library/speakers/fingerprints/passage_fingerprints.hpp"
#include "tessaryn/library/speakers/fingerprints/voice_sample_selection.hpp"

namespace tessaryn {
namespace {

using testing::anonymous;
using testing::axis;
using testing::me;
using testing::named;
using testing::passage;
using testing::them;
using Quality = PassageFingerprint::Window::Quality;
using Candidate = VoiceSampleSelection::Candidate;

TEST(VoiceSampleSelection, TakesClearPassagesOfThreeToEightSeconds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const auto transcript = testing::recording(
      {passage(them, 0, 3), passage(them, 10, 18), passage(them, 20, 22.99), passage(them, 30, 38.01),
       passage(me, 40, 45), passage(named("Ada"), 50, 55), passage(anonymous("1"), 60, 65), passage(them, nan, 75),
       passage(them, 80, 85), passage(them, 85, 90), passage(them, 100, 105), passage(them, 104, 106),
       passage(them, 110, 115, "x", TrackKind::microphone), passage(them, 110, 115)},
      {testing::microphoneTrack(), testing::systemTrack()});
  const std::vector<bool> expected{true,  true, false, false, false, false, true,
                                   false, true, true,  false, false, true,  true};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(VoiceSampleSelection::isClearPassage(static_cast<std::int64_t>(i), transcript), expected[i]) << i;
  }
  const auto late = testing::recording({passage(them, 0.9, 5)}, {testing::systemTrack("system.wav", 1)});
  EXPECT_FALSE(VoiceSampleSelection::isClearPassage(0, late));
}

class Candidates : public ::testing::Test {
 protected:
  Transcript withAudio(std::vector<Segment> passages) {
    Transcript transcript =
        testing::recording(std::move(passages), {testing::microphoneTrack(), testing::systemTrack()});
    testing::writeTrackFiles(session.path());
    return transcript;
  }

  std::vector<Candidate> candidatesOf(const Transcript& transcript,
                                      const std::optional<Speaker>& speaker = std::nullopt,
                                      const std::set<std::int64_t>& excluding = {},
                                      const std::optional<std::filesystem::path>& microphone = std::nullopt) {
    return VoiceSampleSelection::candidates(transcript, session.path(), microphone, excluding, speaker);
  }

  static std::vector<std::int64_t> indicesOf(const std::vector<Candidate>& candidates) {
    std::vector<std::int64_t> indices;
    indices.reserve(candidates.size());
    for (const auto& candidate : candidates) indices.push_back(candidate.index);
    return indices;
  }

  testing::TemporaryFolder session;
};

TEST_F(Candidates, ScoresLengthIsolationAndMixedVoices) {
  auto transcript = withAudio({passage(them, 0, 5), passage(anonymous("2"), 5.75, 8.75), passage(them, 20, 28),
                               passage(anonymous("3"), 40, 45)});
  transcript.mixedSpeakerKeys = SpeakerKeySet{"3"};
  const auto found = candidatesOf(transcript);
  ASSERT_EQ(found.size(), 4U);
  const auto scoreOf = [&](std::int64_t index) { return std::ranges::find(found, index, &Candidate::index)->score; };
  EXPECT_DOUBLE_EQ(scoreOf(0), 1 + 0.75);    // 5 s; another voice 0.75 s later
  EXPECT_DOUBLE_EQ(scoreOf(1), 0.6 + 0.75);  // 3 s
  EXPECT_DOUBLE_EQ(scoreOf(2), 0.4 + 1);     // 8 s, alone
  EXPECT_DOUBLE_EQ(scoreOf(3), 1 + 1 - 1);   // a mixed voice
  for (const auto& candidate : found) {
    EXPECT_FALSE(candidate.verified);
    EXPECT_FALSE(candidate.analysis);
  }
}

TEST_F(Candidates, TakesAnAnalysisFromTheFingerprintOrLeavesThePassageOut) {
  auto transcript =
      withAudio({passage(them, 0, 5), passage(them, 10, 15), passage(them, 20, 25), passage(them, 30, 35)});
  const auto fingerprintOf = [&](std::int64_t index, Quality quality) {
    const Segment& segment = transcript.segments[static_cast<std::size_t>(index)];
    const bool clean = quality == Quality::clean;
    return PassageFingerprint{index,
                              segment,
                              TrackKind::systemAudio,
                              0,
                              {{segment.start, segment.end, quality, clean ? std::optional(axis({0})) : std::nullopt,
                                clean ? std::optional(4.0) : std::nullopt}}};
  };
  transcript.passageFingerprints = makeFingerprintCollection(
      {},
      {fingerprintOf(0, Quality::clean), fingerprintOf(1, Quality::overlap), fingerprintOf(2, Quality::unavailable)});
  const auto found = candidatesOf(transcript);
  EXPECT_EQ(indicesOf(found), (std::vector<std::int64_t>{0, 2, 3}));
  const Candidate& fingerprinted = found[0];
  EXPECT_EQ(fingerprinted.analysis, (SpeakerSampleAnalysis{axis({0}), 4.0, 0, 1, 0}));
  EXPECT_DOUBLE_EQ(fingerprinted.score, 1 + 1 + 0.8 * 3);
  EXPECT_FALSE(found[1].analysis);
}

TEST_F(Candidates, InterleavesSpeakersByTheirBestPassages) {
  // Speaker 1's passages score by length: index 4 (5 s) is its best, then index 0 (4 s).
  const auto transcript =
      withAudio({passage(anonymous("1"), 0, 4), passage(anonymous("2"), 10, 13), passage(anonymous("1"), 20, 23),
                 passage(anonymous("2"), 30, 35), passage(anonymous("1"), 40, 45)});
  EXPECT_EQ(indicesOf(candidatesOf(transcript)), (std::vector<std::int64_t>{3, 4, 1, 0, 2}));
  EXPECT_EQ(indicesOf(candidatesOf(transcript, anonymous("2"))), (std::vector<std::int64_t>{3, 1}));
  EXPECT_TRUE(candidatesOf(transcript, me).empty());
  EXPECT_EQ(indicesOf(candidatesOf(transcript, std::nullopt, {3, 4})), (std::vector<std::int64_t>{0, 1, 2}));
}

TEST_F(Candidates, NeedsReadableAudio) {
  auto transcript = withAudio({passage(me, 0, 5), passage(them, 10, 15)});
  transcript.segments[0].speaker = anonymous("1");
  transcript.segments[0].sourceTrack = TrackKind::microphone;
  const auto replacement = session / "mic-aec.wav";
  testing::writeFixtureFile(replacement, "audio");
  const auto found = candidatesOf(transcript, std::nullopt, {}, replacement);
  ASSERT_EQ(found.size(), 2U);
  EXPECT_EQ(std::ranges::find(found, 0, &Candidate::index)->audio, replacement);
  EXPECT_EQ(std::ranges::find(found, 1, &Candidate::index)->audio, session / "system.wav");
  std::filesystem::remove(session / "system.wav");
  EXPECT_EQ(indicesOf(candidatesOf(transcript, std::nullopt, {}, replacement)), (std::vector<std::int64_t>{0}));
  transcript.tracks[0].fileName = "/etc/hostname";
  EXPECT_TRUE(candidatesOf(transcript).empty());
}

TEST(VoiceSampleSelection, GatesAndScoresAnalyses) {
  const Segment passage = testing::passage(them, 0, 3.3);
  const auto candidate = [&](SpeakerSampleAnalysis analysis) {
    return Candidate{0, passage, testing::systemTrack(), "system.wav", std::move(analysis), false, 0};
  };
  EXPECT_TRUE(VoiceSampleSelection::passesQualityGate(candidate({axis({0}), 2.0, 0, 1, 0})));
  EXPECT_FALSE(VoiceSampleSelection::passesQualityGate(candidate({axis({0}), 1.99, 0, 1, 0})));
  EXPECT_FALSE(VoiceSampleSelection::passesQualityGate(candidate({axis({0}), 3, 0, 2, 0})));
  EXPECT_FALSE(VoiceSampleSelection::passesQualityGate(candidate({axis({0}), 3, 0.08, 1, 0})));
  EXPECT_FALSE(VoiceSampleSelection::passesQualityGate(candidate({axis({0}), 3, 0, 1, 0.12})));
  EXPECT_FALSE(VoiceSampleSelection::passesQualityGate(candidate({axis({0}), std::nan(""), 0, 1, 0})));
  EXPECT_FALSE(VoiceSampleSelection::passesQualityGate(Candidate{}));

  EXPECT_DOUBLE_EQ(VoiceSampleSelection::analysisScore({std::nullopt, 2.2, 0.1, 1, 0.1}, passage),
                   (2.2 / 3.3) * 3 - 0.5 - 0.5);
  EXPECT_DOUBLE_EQ(VoiceSampleSelection::speechRatio({std::nullopt, 0.5, 0, 1, 0}, testing::passage(them, 0, 0.5)),
                   0.5);

  Candidate rescored = candidate({axis({0}), 3.3, 0, 1, 0});
  rescored.score = 10;
  VoiceSampleSelection::rescore(rescored, {axis({1}), 1.65, 0, 1, 0});
  EXPECT_DOUBLE_EQ(rescored.score, 10 + 1.5 - 3);
  EXPECT_TRUE(rescored.verified);
  EXPECT_EQ(testing::present(rescored.analysis).vector, axis({1}));
}

}  // namespace
}  // namespace tessaryn
