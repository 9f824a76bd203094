#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "speakers_fixture.hpp"
#include "support/library/memory_transcript_store.hpp"
#include "support/library/speakers/fake_diarizer.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/speakers/diarization/speaker_labeler.hpp"
#include "tessaryn/library/speakers/diarization/speaker_reprocessing.hpp"

namespace tessaryn {
namespace {

using testing::anonymous;
using testing::me;
using testing::them;

TEST(SpeakerTurn, HasNoNegativeDuration) {
  EXPECT_EQ((SpeakerTurn{5, 3, "1"}).duration(), 0);
  EXPECT_EQ((SpeakerTurn{3, 5.5, "1"}).duration(), 2.5);
  EXPECT_EQ((SpeakerTurn{std::numeric_limits<double>::quiet_NaN(), 1, "1"}).duration(), 0);
}

TEST(DiarizationOutcome, ComparesMapsByContent) {
  DiarizationOutcome first;
  first.embeddings["b"] = {1, 2};
  first.embeddings["a"] = {3};
  DiarizationOutcome second;
  second.embeddings["a"] = {3};
  second.embeddings["b"] = {1, 2};
  EXPECT_EQ(first, second);
  second.embeddings["b"] = {1, 2.5f};
  EXPECT_NE(first, second);
  second.embeddings["b"] = {1, 2, 0};
  EXPECT_NE(first, second);
  EXPECT_EQ(DiarizationOutcome::empty(), DiarizationOutcome{});
}

// The refiner double is for the recording pipeline; it must at least be one.
static_assert(std::is_base_of_v<SpeakerRefiner, testing::FakeRefiner>);

TEST(SpeakerDiarizer, RefusesACountItCannotHonour) {
  testing::FakeDiarizer diarizer(DiarizationOutcome{{{0, 12, "S1"}}, {}, {}});
  EXPECT_EQ(diarizer.diarize("mic.wav", std::optional<std::int64_t>{}, {}, {}).turns.size(), 1U);
  try {
    diarizer.diarize("mic.wav", std::optional<std::int64_t>{2}, {}, {});
    FAIL();
  } catch (const TessarynError& error) {
    EXPECT_EQ(error.message(), "This diarizer does not support a speaker count override.");
  }
  EXPECT_EQ(diarizer.files.size(), 1U);
}

class ReprocessCheck : public ::testing::Test {
 protected:
  std::string refusalFor(const Transcript& transcript) {
    return testing::refusalOf([&] { checkSpeakerReprocessable(transcript, store); });
  }

  Transcript withAudio() {
    Transcript transcript = testing::recording({}, {testing::microphoneTrack(), testing::systemTrack()});
    testing::writeTrackFiles(store.sessionDirectory(transcript.id));
    return transcript;
  }

  testing::TemporaryFolder root;
  testing::MemoryTranscriptStore store{root.path()};
};

TEST_F(ReprocessCheck, WantsAFinishedRecordingWithItsAudio) {
  Transcript transcript = withAudio();
  EXPECT_EQ(refusalFor(transcript), "");

  const std::string unfinished = "Only a finished recording with retained audio can be reprocessed.";
  Transcript running = transcript;
  running.endedAt.reset();
  EXPECT_EQ(refusalFor(running), unfinished);
  Transcript trackless = transcript;
  trackless.tracks.clear();
  EXPECT_EQ(refusalFor(trackless), unfinished);

  const std::string removed = "This recording's audio was removed. Its speakers cannot be reprocessed.";
  Transcript unnamed = transcript;
  unnamed.tracks[1].fileName.reset();
  store.failingSessionBytes.insert(transcript.id);  // the store is not asked
  EXPECT_EQ(refusalFor(unnamed), removed);
  store.failingSessionBytes.clear();

  const std::string missing = "This recording's audio is missing or was removed. Its speakers cannot be reprocessed.";
  Transcript escaping = transcript;
  escaping.tracks[0].fileName = "../mic.wav";  // never joined to the folder
  EXPECT_EQ(refusalFor(escaping), missing);
  std::filesystem::remove(store.sessionDirectory(transcript.id) / "system.wav");
  EXPECT_EQ(refusalFor(transcript), missing);
  std::filesystem::remove(store.sessionDirectory(transcript.id) / "mic.wav");
  EXPECT_EQ(refusalFor(transcript), removed);
}

std::vector<WordTiming> words(std::initializer_list<WordTiming> list) { return list; }

Segment spoken(Speaker speaker, double start, double end, std::string text) {
  Segment expected = testing::passage(std::move(speaker), start, end, std::move(text));
  expected.confidence = 0.5;
  return expected;
}

EngineSegment engine(double start, double end, std::string text, std::optional<std::vector<WordTiming>> timings = {}) {
  return EngineSegment{start, end, std::move(text), 0.5, std::move(timings)};
}

TEST(SpeakerLabeler, GivesTheFallbackWithoutSeparation) {
  const auto segments = std::vector{engine(4, 6, "later"), engine(1, 2, "first")};
  const auto none = SpeakerLabeler::label(segments, {}, me, 10);
  ASSERT_EQ(none.segments.size(), 2U);
  EXPECT_EQ(none.segments[0], spoken(me, 11, 12, "first"));
  EXPECT_TRUE(none.labels.empty());

  const std::vector<SpeakerTurn> oneVoice{{0, 3, "S"}, {3, 8, "S"}};
  const auto allThem = SpeakerLabeler::label(segments, oneVoice, them, 0);
  EXPECT_EQ(allThem.segments[1].speaker, them);
  EXPECT_TRUE(allThem.labels.empty());
  const auto numbered = SpeakerLabeler::label(segments, oneVoice, me, 0);
  EXPECT_EQ(numbered.segments[0].speaker, anonymous("1"));
  EXPECT_EQ(numbered.labels, (std::map<std::string, std::string>{{"S", "1"}}));
}

TEST(SpeakerLabeler, NumbersVoicesInOrderOfFirstAppearance) {
  const std::vector<SpeakerTurn> turns{{5, 9, "A"}, {0, 4, "B"}};
  const auto result = SpeakerLabeler::label({engine(6, 8, "a"), engine(1, 3, "b")}, turns, them, 0);
  EXPECT_EQ(result.segments[0].speaker, anonymous("1"));
  EXPECT_EQ(result.segments[1].speaker, anonymous("2"));
  EXPECT_EQ(result.labels, (std::map<std::string, std::string>{{"B", "1"}, {"A", "2"}}));
}

TEST(SpeakerLabeler, SplitsAtALastingChangeOfSpeaker) {
  const std::vector<SpeakerTurn> turns{{0, 2, "A"}, {2, 4, "B"}};
  const auto split = SpeakerLabeler::labelledSegments(
      {engine(0, 4, "one two three four", words({{" one", 0, 1}, {"two ", 1, 2}, {"three", 2, 3}, {"four", 3, 4}}))},
      turns, them, 100);
  ASSERT_EQ(split.size(), 2U);
  EXPECT_EQ(split[0], spoken(anonymous("1"), 100, 102, "one two"));
  EXPECT_EQ(split[1], spoken(anonymous("2"), 102, 104, "three four"));
}

TEST(SpeakerLabeler, AbsorbsShortFlickers) {
  // B speaks 0.6 s in the middle: one passage for the whole.
  const std::vector<SpeakerTurn> flicker{{0, 2, "A"}, {2, 2.6, "B"}, {2.6, 5, "A"}};
  const auto middle = SpeakerLabeler::labelledSegments(
      {engine(0, 5, "a b c", words({{"a", 0, 2}, {"b", 2, 2.6}, {"c", 2.6, 5}}))}, flicker, them, 0);
  ASSERT_EQ(middle.size(), 1U);
  EXPECT_EQ(middle[0].text, "a b c");
  // A first word of 0.4 s by A goes with B's run; the passage stays whole, as B's.
  const std::vector<SpeakerTurn> start{{0, 0.4, "A"}, {0.4, 3.4, "B"}};
  const auto opening = SpeakerLabeler::labelledSegments(
      {engine(0, 3.4, "a b", words({{"a", 0, 0.4}, {"b", 0.4, 3.4}}))}, start, them, 0);
  ASSERT_EQ(opening.size(), 1U);
  EXPECT_EQ(opening[0].text, "a b");
  EXPECT_EQ(opening[0].speaker, anonymous("1"));
}

TEST(SpeakerLabeler, BreaksTiesByTheEarlierVoiceAndFillsGapsFromTheNearestTurn) {
  const std::vector<SpeakerTurn> turns{{0, 1, "A"}, {1, 2, "B"}, {5, 6, "C"}};
  const auto result =
      SpeakerLabeler::label({engine(0.5, 1.5, "tie"), engine(3, 4, "gap"), engine(2.5, 2.6, "near")}, turns, them, 0);
  EXPECT_EQ(result.segments[0].speaker, anonymous("1"));  // A: equal shares, A's first turn comes first
  EXPECT_EQ(result.segments[1].speaker, anonymous("2"));  // "near": B is the nearest turn
  EXPECT_EQ(result.segments[2].speaker, anonymous("2"));  // "gap": B ends 1 s before, C starts 1 s after
  EXPECT_EQ(result.labels.size(), 2U);
}

TEST(SpeakerLabeler, FindsALongTurnThatLaterTurnsStartInside) {
  std::vector<SpeakerTurn> turns{{0, 5000, "Long"}};
  for (int i = 1; i < 4000; ++i) turns.push_back({static_cast<double>(i), i + 0.2, "Short"});
  const auto result = SpeakerLabeler::label({engine(4500, 4510, "late")}, turns, them, 0);
  EXPECT_EQ(result.labels, (std::map<std::string, std::string>{{"Long", "1"}}));
}

TEST(SpeakerLabeler, DropsARunWhoseWordsAreBlank) {
  const std::vector<SpeakerTurn> turns{{0, 2, "A"}, {2, 4, "B"}};
  const auto result = SpeakerLabeler::labelledSegments(
      {engine(0, 4, "x", words({{"hello", 0, 1}, {"there", 1, 2}, {" ", 2, 3}, {"\n", 3, 4}}))}, turns, them, 0);
  ASSERT_EQ(result.size(), 1U);
  EXPECT_EQ(result[0].text, "hello there");
}

}  // namespace
}  // namespace tessaryn
