#include "tessaryn/library/recording/echo_suppressor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/library/passage.hpp"

namespace tessaryn {
namespace {

using testing::passage;

Segment mine(double start, double end, std::string text) { return passage(speaker::Me{}, start, end, std::move(text)); }
Segment theirs(double start, double end, std::string text) {
  return passage(speaker::Them{}, start, end, std::move(text));
}

TEST(EchoSuppressorTest, LeavesPassagesWithoutTheUsersVoiceAlone) {
  const std::vector<Segment> segments{theirs(0, 2, "hello there"), passage(speaker::Named{"Ada"}, 1, 3, "hi")};
  const EchoSuppressionResult result = EchoSuppressor{}.suppress(segments);
  EchoSuppressionResult unchanged;
  unchanged.kept = segments;
  EXPECT_EQ(result, unchanged);
}

TEST(EchoSuppressorTest, DropsPassagesThatReferencesCoverInTime) {
  struct Case {
    const char* name;
    Segment passage;
    double coveredUntil;
    std::int64_t droppedByOverlap;
  };
  const std::vector<Case> cases{
      {"three tokens 80 % covered", mine(0, 10, "alpha beta gamma"), 8, 1},
      {"two tokens are short", mine(0, 10, "alpha beta"), 8, 0},
      {"a long passage needs 90 %", mine(0, 30, "one two three four"), 25.5, 0},
      {"a long passage 90 % covered", mine(0, 30, "one two three four"), 27, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // Two references that overlap each other: their union counts once.
    const std::vector<Segment> segments{test.passage, theirs(0, test.coveredUntil / 2 + 1, "zulu"),
                                        theirs(test.coveredUntil / 2, test.coveredUntil, "yankee")};
    const EchoSuppressionResult result = EchoSuppressor{}.suppress(segments);
    EXPECT_EQ(result.droppedByOverlap, test.droppedByOverlap);
    EXPECT_EQ(result.dropped.size(), static_cast<std::size_t>(test.droppedByOverlap));
    EXPECT_EQ(result.kept.size(), 3 - result.dropped.size());
  }
}

TEST(EchoSuppressorTest, DropsShortFragmentsThatRepeatANearbyPhrase) {
  EchoSuppressor noTiming;
  noTiming.overlapThreshold = 1.0;
  struct Case {
    const char* name;
    Segment passage;
    Segment reference;
    bool dropped;
  };
  const std::vector<Case> cases{
      {"starts 2 s later", mine(12, 13, "Next week"), theirs(10, 11.5, "see you next week then"), true},
      {"starts 4 s later", mine(14, 15, "next week"), theirs(10, 11.5, "see you next week then"), false},
      {"overlaps it", mine(14, 15, "next week"), theirs(10, 14.5, "see you next week then"), true},
      {"only inside a longer word", mine(12, 13, "eek"), theirs(10, 11.5, "see you next week then"), false},
      {"punctuation only", mine(40, 41, "..."), theirs(10, 11.5, "see you"), true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const EchoSuppressionResult result = noTiming.suppress({test.reference, test.passage});
    EXPECT_EQ(result.droppedShort, test.dropped ? 1 : 0);
    EXPECT_EQ(result.kept.size(), test.dropped ? 1U : 2U);
  }
}

TEST(EchoSuppressorTest, KeepsSpeechInScriptsWithoutAsciiLetters) {
  // Nothing near it repeats it: the user's own words in Russian, Chinese or Arabic stay.
  const std::vector<Segment> segments{theirs(0, 2, "good morning"), mine(20, 22, "Доброе утро, коллеги"),
                                      mine(30, 31, "你好"), mine(40, 42, "صباح الخير")};
  const EchoSuppressionResult result = EchoSuppressor{}.suppress(segments);
  EXPECT_TRUE(result.dropped.empty());
  EXPECT_EQ(result.kept, segments);

  // Echo in such a script is still caught, by its time and by its words.
  const EchoSuppressionResult covered =
      EchoSuppressor{}.suppress({theirs(0, 10, "Доброе утро"), mine(1, 9, "Доброе утро")});
  EXPECT_EQ(covered.droppedShort, 1);
  const EchoSuppressionResult repeated = EchoSuppressor{}.suppress(
      {theirs(0, 4, "мы начнём с отчёта"), mine(8, 12, "мы начнём с отчёта а потом обсудим планы")});
  EXPECT_EQ(repeated.trimmed, 1);
  EXPECT_EQ(repeated.kept.at(1).text, "а потом обсудим планы");
}

TEST(EchoSuppressorTest, DropsPassagesWhoseWordsRecurInOrderNearby) {
  EchoSuppressor wholeOnly;
  wholeOnly.wordLevel = false;
  const std::string reference = "we a should b ship c the d beta e on f monday";
  struct Case {
    const char* name;
    std::string text;
    bool dropped;
  };
  const std::vector<Case> cases{
      {"7 of 10 in order", "we should ship the beta on monday x y z", true},
      {"5 of 10 in order", "we should ship the beta p q r s t", false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The reference ends 4 s before the passage starts: near, but not overlapping.
    const EchoSuppressionResult result = wholeOnly.suppress({theirs(0, 6, reference), mine(10, 14, test.text)});
    EXPECT_EQ(result.dropped.size(), test.dropped ? 1U : 0U);
    EXPECT_EQ(result.droppedByText(), test.dropped ? 1 : 0);
  }
  // Across two reference passages read as one.
  const EchoSuppressionResult joined =
      wholeOnly.suppress({theirs(0, 3, "we should ship"), theirs(3, 6, "the beta on monday"),
                          mine(7, 11, "we should ship the beta on monday now please ok")});
  EXPECT_EQ(joined.droppedByText(), 1);
}

TEST(EchoSuppressorTest, CutsRepeatedRunsOfWordsOut) {
  const Segment reference = theirs(0, 3, "Let's look at the numbers");
  const EchoSuppressionResult trimmed =
      EchoSuppressor{}.suppress({reference, mine(4, 10, "let's look at the... Right, I think Q3 was strong overall.")});
  EXPECT_EQ(trimmed.trimmed, 1);
  EXPECT_EQ(trimmed.removedTokens, 4);
  EXPECT_EQ(trimmed.kept.at(1).text, "Right, I think Q3 was strong overall.");
  EXPECT_EQ(trimmed.kept.at(1).start, 4);

  EchoSuppressor strict;
  strict.dropThreshold = 1.0;
  const EchoSuppressionResult dropped = strict.suppress({reference, mine(4, 8, "look at the budget now")});
  EXPECT_EQ(dropped.dropped.size(), 1U);
  EXPECT_EQ(dropped.removedTokens, 3);
  EXPECT_EQ(dropped.trimmed + dropped.droppedByOverlap + dropped.droppedShort, 0);

  const EchoSuppressionResult twoWords =
      strict.suppress({reference, mine(4, 8, "the numbers are in and they look fine")});
  EXPECT_EQ(twoWords.removedTokens, 0);
  EXPECT_EQ(twoWords.kept.at(1).text, "the numbers are in and they look fine");

  EchoSuppressor wholeOnly = strict;
  wholeOnly.wordLevel = false;
  EXPECT_TRUE(wholeOnly.suppress({reference, mine(4, 8, "look at the budget now")}).dropped.empty());
}

TEST(EchoSuppressorTest, KeepsInputOrderAndReadsReferencesInAnyOrder) {
  const std::vector<Segment> segments{mine(20, 24, "one more thing about hiring"), theirs(10, 12, "late"),
                                      mine(0, 3, "please share your screen"), theirs(0, 3, "please share your screen")};
  const EchoSuppressionResult result = EchoSuppressor{}.suppress(segments);
  EXPECT_EQ(result.kept, (std::vector{segments[0], segments[1], segments[3]}));
  EXPECT_EQ(result.dropped, (std::vector{segments[2]}));
}

}  // namespace
}  // namespace tessaryn
