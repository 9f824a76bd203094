#include "tessaryn/activity/text/display_text.hpp"

#include <gtest/gtest.h>

#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

struct Cut {
  const char* text;
  std::int64_t limit;
  const char* expected;
};

TEST(ActivityDisplayText, CutsBeforeTheLastWhiteSpaceAndMarksTheCut) {
  const Cut cuts[] = {
      {"hello", 1, "…"},
      {"hello world", 6, "hello…"},
      {"abcdefgh", 5, "abcd…"},  // No white space: the prefix stays whole.
      {"hello world", 8, "hello…"},
      {"hello world", 11, "hello world"},
      {"hello world", 0, ""},
      {"hello world", -4, ""},
      {"  padded  ", 10, "  padded  "},  // A text that fits is not trimmed.
      {"   a b c d e f", 5, "…"},        // Only blanks before the cut: nothing but the mark.
      {"a\nb c", 4, "a…"},               // A line break is white space too.
      // Characters, not bytes or code points: a toned thumb, a family and an accented letter are one each.
      {"👍🏽👍🏽👍🏽", 3, "👍🏽👍🏽👍🏽"},
      {"👍🏽👍🏽👍🏽", 2, "👍🏽…"},
      {"👨‍👩‍👧 went home", 3, "👨‍👩‍👧…"},
      {"cafe\u0301 au lait", 6, "cafe\u0301…"},
      {"构建失败因为缓存已过期", 11, "构建失败因为缓存已过期"},
      {"构建失败因为缓存已过期", 6, "构建失败因…"},
      {"构建失败 因为缓存已过期", 8, "构建失败…"},
  };
  for (const Cut& cut : cuts) {
    const std::string result = ActivityDisplayText::truncate(cut.text, cut.limit);
    EXPECT_EQ(result, cut.expected) << cut.text << " to " << cut.limit;
    if (cut.limit > 0) {
      EXPECT_LE(characterCount(result), static_cast<std::size_t>(cut.limit)) << cut.text;
    }
  }
}

}  // namespace
}  // namespace tessaryn
