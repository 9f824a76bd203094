#include "tessaryn/foundation/text/lines.hpp"

#include <gtest/gtest.h>

namespace tessaryn {
namespace {

using Pieces = std::vector<std::string_view>;

TEST(Lines, SplitsAtEveryLineBreak) {
  EXPECT_EQ(splitLines("a\nb\vc\fd\re\xC2\x85"
                       "f\xE2\x80\xA8g\xE2\x80\xA9h"),
            (Pieces{"a", "b", "c", "d", "e", "f", "g", "h"}));
  EXPECT_EQ(splitLines("a b\tc"), (Pieces{"a b\tc"}));  // Other white space is no break.
  EXPECT_EQ(splitLines("\n\na\n\n"), (Pieces{"a"}));
  EXPECT_EQ(splitLines(""), Pieces{});
}

TEST(Lines, CountsCarriageReturnAndLineFeedAsOneBreak) {
  EXPECT_EQ(splitLines("a\r\nb", unlimitedSplits, EmptyPieces::keep), (Pieces{"a", "b"}));
  EXPECT_EQ(splitLines("a\n\rb", unlimitedSplits, EmptyPieces::keep), (Pieces{"a", "", "b"}));
  EXPECT_EQ(splitLines("a\n", unlimitedSplits, EmptyPieces::keep), (Pieces{"a", ""}));
  EXPECT_EQ(splitLines("", unlimitedSplits, EmptyPieces::keep), (Pieces{""}));
}

TEST(Lines, StopsSplittingAtTheLimit) {
  EXPECT_EQ(splitLines("a\nb\nc", 1), (Pieces{"a", "b\nc"}));
  EXPECT_EQ(splitLines("\n\na\nb", 1), (Pieces{"a", "b"}));  // Omitted empty pieces are no splits.
  EXPECT_EQ(splitLines("a\nb", 0), (Pieces{"a\nb"}));
}

}  // namespace
}  // namespace tessaryn
