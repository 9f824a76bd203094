#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/library/chats/subtitles/transcript_document_importer.hpp"

namespace tessaryn {
namespace {

using TranscriptDocumentImporter::makeTranscript;
using TranscriptDocumentImporter::mergeSegments;

ParsedCue cue(double start, double end, std::string text, std::optional<std::string> speaker = std::nullopt) {
  return ParsedCue{start, end, std::move(speaker), std::move(text)};
}

/// Start, end and text of each passage, the form the merge tests compare.
struct Passage {
  double start;
  double end;
  std::string text;
  bool operator==(const Passage&) const = default;
};

std::vector<Passage> passagesOf(const Transcript& transcript) {
  std::vector<Passage> passages;
  passages.reserve(transcript.segments.size());
  for (const Segment& segment : transcript.segments) passages.push_back({segment.start, segment.end, segment.text});
  return passages;
}

const FixedClock clock(Date::fromSecondsSince1970(1'700'000'000));

Transcript imported(const std::vector<ParsedCue>& cues) {
  return makeTranscript(cues, "/nowhere/meeting.srt", {.title = "t", .startedAt = Date(), .source = std::nullopt},
                        clock);
}

TEST(SubtitleImport, JoinsCloseNeighboursOfOneSpeakerWithinTheLimits) {
  struct Case {
    const char* name;
    std::vector<ParsedCue> cues;
    std::vector<Passage> passages;
  };
  const std::vector<Case> cases = {
      {"gaps of 0.5 and 2 seconds", {cue(0, 2, "a"), cue(2.5, 4, "b"), cue(6, 7, "c")}, {{0, 4, "a b"}, {6, 7, "c"}}},
      {"a span over 30 seconds opens a new passage",
       {cue(0, 20, "a"), cue(20, 30, "b"), cue(30, 30.5, "c")},
       {{0, 30, "a b"}, {30, 30.5, "c"}}},
      {"an overlap joins and keeps the later end", {cue(0, 5, "a"), cue(1, 3, "b")}, {{0, 5, "a b"}}},
      {"out of order cues are sorted, equal starts keep file order",
       {cue(5, 6, "late"), cue(0, 1, "first"), cue(0, 1, "second")},
       {{0, 1, "first second"}, {5, 6, "late"}}},
      {"different speakers never join",
       {cue(0, 1, "a", "Ann"), cue(1, 2, "b", "Bob"), cue(2, 3, "c"), cue(3, 4, "d", "Ann")},
       {{0, 1, "a"}, {1, 2, "b"}, {2, 3, "c"}, {3, 4, "d"}}},
      {"a time that is not a number never joins",
       {cue(0, 1, "a"), cue(1, std::numeric_limits<double>::quiet_NaN(), "b")},
       {{0, 1, "a"}, {1, std::numeric_limits<double>::quiet_NaN(), "b"}}},
  };
  for (const Case& c : cases) {
    const auto passages = passagesOf(imported(c.cues));
    ASSERT_EQ(passages.size(), c.passages.size()) << c.name;
    for (std::size_t index = 0; index < passages.size(); ++index) {
      EXPECT_EQ(passages[index].start, c.passages[index].start) << c.name;
      EXPECT_TRUE(passages[index].end == c.passages[index].end ||
                  (std::isnan(passages[index].end) && std::isnan(c.passages[index].end)))
          << c.name;
      EXPECT_EQ(passages[index].text, c.passages[index].text) << c.name;
    }
  }
}

TEST(SubtitleImport, NamesSpeakersAndKeepsTheFirstPassagesFields) {
  const Transcript transcript = imported({cue(0, 1, "hi", "Ann"), cue(1, 2, "there", "Ann"), cue(2, 3, "x")});
  ASSERT_EQ(transcript.segments.size(), 2u);
  EXPECT_EQ(transcript.segments[0].speaker, Speaker(speaker::Named{"Ann"}));
  EXPECT_EQ(transcript.segments[1].speaker, Speaker(speaker::Anonymous{"1"}));
  EXPECT_FALSE(transcript.segments[0].confidence);
  EXPECT_FALSE(transcript.segments[0].agentBlocks);
}

TEST(SubtitleImport, FillsTheRecordFromTheFileAndTheClock) {
  testing::TemporaryFolder folder;
  const auto file = folder / "Team sync.en.vtt";
  testing::writeFixtureFile(file, "WEBVTT\n");
  const timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  const Transcript transcript = makeTranscript({cue(2, 3, "b"), cue(0, 1.5, "a")}, file, {}, clock);
  EXPECT_EQ(transcript.title, "Team sync.en");
  EXPECT_EQ(transcript.startedAt, Date::fromSecondsSince1970(1'600'000'000));
  EXPECT_EQ(transcript.endedAt, Date::fromSecondsSince1970(1'600'000'003));
  EXPECT_EQ(transcript.device, CaptureDevice::imported);
  EXPECT_EQ(transcript.createdAt, clock.now());
  EXPECT_EQ(transcript.updatedAt, clock.now());
  EXPECT_FALSE(transcript.source);
  EXPECT_FALSE(transcript.engine);
  EXPECT_TRUE(transcript.participants.empty() && transcript.tracks.empty() && transcript.exports.empty());
  EXPECT_NE(transcript.id, makeTranscript({}, file, {}, clock).id);

  const Transcript given =
      makeTranscript({}, folder / "missing.srt", {.title = "", .startedAt = std::nullopt, .source = "zoom"}, clock);
  EXPECT_EQ(given.title, "");               // an empty title is used as it is
  EXPECT_EQ(given.startedAt, clock.now());  // no file to date it by
  EXPECT_FALSE(given.endedAt);
  EXPECT_TRUE(given.segments.empty());
  EXPECT_EQ(given.source, "zoom");
}

TEST(SubtitleImport, MergeTakesItsLimitsAsGiven) {
  std::vector<Segment> segments(2);
  segments[0].end = 1;
  segments[0].text = "a";
  segments[1].start = 4;
  segments[1].end = 5;
  segments[1].text = "b";
  EXPECT_EQ(mergeSegments(segments).size(), 2u);
  const auto merged = mergeSegments(segments, 3.0, 5.0);
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].text, "a b");
  EXPECT_EQ(merged[0].end, 5);
}

}  // namespace
}  // namespace tessaryn
