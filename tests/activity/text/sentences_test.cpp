#include "tessaryn/activity/text/sentences.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaryn {
namespace {

using Sentences = std::vector<std::string_view>;

struct Split {
  const char* text;
  Sentences expected;
};

TEST(ActivityFactualChecks, SplitsSentencesAtTerminatorsAndLineBreaks) {
  const Split splits[] = {
      {"One. Two! Three?", {"One.", "Two!", "Three?"}},
      {"First line\nSecond line\r\nThird\u2028Fourth", {"First line", "Second line", "Third", "Fourth"}},
      {"Ends with a break.\n", {"Ends with a break."}},
      {"No terminator at all", {"No terminator at all"}},
      {"Version 3.5 ships from example.com today. Next.", {"Version 3.5 ships from example.com today.", "Next."}},
      {"Wait... what? Yes.", {"Wait...", "what?", "Yes."}},
      {"Ask Dr. Lee about it. Then try e.g. this one.", {"Ask Dr. Lee about it.", "Then try e.g. this one."}},
      {"He said \"Stop. Now.\" Then he left.", {"He said \"Stop. Now.\"", "Then he left."}},
      {"See (the note. Really.) Done.", {"See (the note. Really.)", "Done."}},
      {"She wrote \u201cIt failed.\u201d We retried.", {"She wrote \u201cIt failed.\u201d", "We retried."}},
      {"Don't stop. It's fine. The users' files are back.",
       {"Don't stop.", "It's fine.", "The users' files are back."}},
      // A stray opening mark holds sentences together only up to the next line break.
      {"Open (bracket. Still one\nNext. Line.", {"Open (bracket. Still one", "Next.", "Line."}},
      // Scripts written without spaces end their sentences at the full-width marks alone.
      {"构建失败。缓存已过期！原因？", {"构建失败。", "缓存已过期！", "原因？"}},
      {"他说「好。」然后走了。", {"他说「好。」", "然后走了。"}},
      {"Done.\"Next", {"Done.\"Next"}},  // A closer not followed by white space ends nothing.
      {"  \n \t\n", {}},
      {"", {}},
  };
  for (const Split& split : splits) {
    EXPECT_EQ(ActivityFactualChecks::sentences(split.text), split.expected) << split.text;
  }
}

TEST(ActivityFactualChecks, ReportsContiguousRangesWithRisingEnds) {
  const std::string text = "  Alpha. Beta!\n\n  Gamma? \u201cDelta.\u201d  \nEpsilon";
  const auto ranges = ActivityFactualChecks::sentenceRanges(text);
  ASSERT_EQ(ranges.size(), 5u);
  EXPECT_EQ(text.substr(ranges[0].begin, ranges[0].size()), "  Alpha.");
  EXPECT_EQ(text.substr(ranges[1].begin, ranges[1].size()), " Beta!");  // The white space starts the next one.
  EXPECT_EQ(text.substr(ranges[2].begin, ranges[2].size()), "  Gamma?");
  EXPECT_EQ(text.substr(ranges[3].begin, ranges[3].size()), " \u201cDelta.\u201d");
  EXPECT_EQ(text.substr(ranges[4].begin, ranges[4].size()), "Epsilon");
  for (std::size_t index = 1; index < ranges.size(); ++index) EXPECT_LT(ranges[index - 1].end, ranges[index].end);
  EXPECT_EQ(ranges.back().end, text.size());
}

}  // namespace
}  // namespace tessaryn
