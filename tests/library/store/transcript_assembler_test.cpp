#include "tessaryn/library/store/transcript_assembler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "store_fixture.hpp"

namespace tessaryn {
namespace {

using testing::passage;

EngineSegment engineSegment(double start, double end, std::string text) {
  EngineSegment segment;
  segment.start = start;
  segment.end = end;
  segment.text = std::move(text);
  return segment;
}

Segment me(double start, double end, std::string text) { return passage(speaker::Me{}, start, end, std::move(text)); }
Segment them(double start, double end, std::string text) {
  return passage(speaker::Them{}, start, end, std::move(text));
}

// Each passage as "speaker start-end text", for readable comparisons.
std::vector<std::string> described(const std::vector<Segment>& passages) {
  std::vector<std::string> lines;
  for (const Segment& segment : passages) {
    char times[64];
    std::snprintf(times, sizeof times, " %g-%g ", segment.start, segment.end);
    lines.push_back(displayName(segment.speaker) + times + segment.text);
  }
  return lines;
}

TEST(TranscriptAssembler, ShiftsOneTrackOntoTheTranscript) {
  EXPECT_TRUE(TranscriptAssembler::segments({}, speaker::Me{}, 10).empty());
  EngineSegment withWords = engineSegment(2.0, 3.5, " hi ");
  withWords.confidence = 0.8;
  withWords.words = std::vector{WordTiming{"hi", 2.0, 3.5}};
  const auto passages =
      TranscriptAssembler::segments({withWords, engineSegment(4, 5, "x")}, speaker::Anonymous{"2"}, 10.0);
  ASSERT_EQ(passages.size(), 2u);
  EXPECT_EQ(passages[0], [] {
    Segment expected = passage(speaker::Anonymous{"2"}, 12.0, 13.5, " hi ");
    expected.confidence = 0.8;
    return expected;
  }());
  EXPECT_FALSE(passages[1].confidence || passages[1].sourceTrack || passages[1].agentBlocks);
}

TEST(TranscriptAssembler, JoinsNeighboursOfOneSpeakerWithinTheLimits) {
  using Lines = std::vector<std::string>;
  const struct {
    const char* name;
    std::vector<Segment> input;
    double gap;
    double duration;
    Lines expected;
  } cases[] = {
      {"nothing", {}, 1, 30, {}},
      {"only blanks", {me(0, 1, ""), me(1, 2, " \t"), them(2, 3, " \n ")}, 1, 30, {}},
      {"a gap within the limit", {me(0, 4, "Hello"), me(4.5, 6, "world")}, 1, 30, {"Me 0-6 Hello world"}},
      {"a gap exactly at the limit", {me(0, 1, "a"), me(2, 3, "b")}, 1, 30, {"Me 0-3 a b"}},
      {"a gap just past it", {me(0, 1, "a"), me(2.001, 3, "b")}, 1, 30, {"Me 0-1 a", "Me 2.001-3 b"}},
      {"a span exactly at the limit", {me(0, 4, "a"), me(4, 8, "b")}, 1, 8, {"Me 0-8 a b"}},
      {"a span just past it", {me(0, 4, "a"), me(4, 8.001, "b")}, 1, 8, {"Me 0-4 a", "Me 4-8.001 b"}},
      {"the span counts from the first member",
       {me(0, 3, "a"), me(3.5, 6, "b"), me(6.5, 9, "c")},
       1,
       8,
       {"Me 0-6 a b", "Me 6.5-9 c"}},
      {"a passage inside the previous one", {me(0, 10, "long"), me(2, 3, "inner")}, 1, 30, {"Me 0-10 long inner"}},
      {"me first at equal starts", {them(5, 7, "them"), me(5, 6, "me")}, 1, 30, {"Me 5-6 me", "Them 5-7 them"}},
      {"no join across another speaker",
       {me(0, 2, "a"), them(2, 3, "b"), me(3, 4, "c")},
       1,
       30,
       {"Me 0-2 a", "Them 2-3 b", "Me 3-4 c"}},
      {"anonymous labels must match",
       {passage(speaker::Anonymous{"1"}, 0, 1, "a"), passage(speaker::Anonymous{"2"}, 1, 2, "b"),
        passage(speaker::Anonymous{"2"}, 2, 3, "c")},
       1,
       30,
       {"Speaker 1 0-1 a", "Speaker 2 1-3 b c"}},
      {"blanks go before sorting, spaces stay",
       {me(0, 1, "ok"), me(0.5, 0.6, " \n "), me(1, 2, " hi ")},
       1,
       30,
       {"Me 0-2 ok  hi "}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(described(TranscriptAssembler::merge(test.input, test.gap, test.duration)), test.expected);
  }
}

TEST(TranscriptAssembler, KeepsTheFirstMembersFieldsAndItsTrack) {
  Segment first = me(0, 1, "a");
  first.confidence = 0.5;
  Segment second = me(1, 2, "b");
  second.confidence = 0.9;
  second.agentBlocks = std::vector<AgentChatBlock>{};
  Segment otherTrack = me(2, 3, "c");
  otherTrack.sourceTrack = TrackKind::systemAudio;
  const auto merged = TranscriptAssembler::merge({first, second, otherTrack}, 1, 30);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].confidence, 0.5);
  EXPECT_FALSE(merged[0].agentBlocks);
  EXPECT_EQ(merged[0].text, "a b");
  EXPECT_EQ(merged[1].sourceTrack, TrackKind::systemAudio);
}

TEST(TranscriptAssembler, TimesThatAreNotNumbersSortLastAndNeverJoin) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double infinity = std::numeric_limits<double>::infinity();
  std::vector<Segment> passages;
  passages.reserve(43);
  for (int index = 0; index < 40; ++index) {
    passages.push_back(them(index % 3 == 0 ? nan : 100.0 - index, 200, "t" + std::to_string(index)));
  }
  passages.push_back(me(-infinity, 1, "minus infinity"));
  passages.push_back(me(1, nan, "no end"));
  passages.push_back(me(1.5, 2, "after no end"));
  const auto merged = TranscriptAssembler::merge(passages, 1000, 1000);
  // The starts that are numbers first, in order, minus infinity before them all: the passage with
  // no end joins nothing, and the 26 finite `them` passages join into one. Then the NaN starts,
  // none joined.
  ASSERT_EQ(merged.size(), 1u + 2 + 1 + 14);
  EXPECT_EQ(merged[0].text, "minus infinity");
  EXPECT_EQ(merged[1].text, "no end");
  EXPECT_EQ(merged[2].text, "after no end");
  EXPECT_EQ(merged[3].start, 62);
  for (std::size_t index = 4; index < merged.size(); ++index) EXPECT_TRUE(std::isnan(merged[index].start));
}

TEST(TranscriptAssembler, InfiniteStartsSortAsNumbers) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  const auto merged = TranscriptAssembler::merge(
      {them(infinity, infinity, "late"), them(5, 6, "middle"), me(-infinity, 0, "early")}, 1, 30);
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].text, "early");
  EXPECT_EQ(merged[1].text, "middle");
  EXPECT_EQ(merged[2].text, "late");
}

TEST(TranscriptAssembler, AssemblesBothTracksAsMeAndThem) {
  const auto passages = TranscriptAssembler::assemble({engineSegment(0, 1, "mine")}, {engineSegment(0, 1, "theirs")},
                                                      2.0, 1.0, 1.0, 30.0);
  EXPECT_EQ(described(passages), (std::vector<std::string>{"Them 1-2 theirs", "Me 2-3 mine"}));
}

}  // namespace
}  // namespace tessaryn
