#include "tessaryn/activity/text/capture_excerpt.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

using ActivityCaptureExcerpt::allocate;
using ActivityCaptureExcerpt::excerpt;
using Allotments = std::vector<std::int64_t>;

// 100 distinct characters, so that heads and tails can be told apart.
std::string hundredCharacters() {
  std::string text;
  for (int index = 0; index < 100; ++index) text += static_cast<char>('!' + index % 90);
  return text;
}

TEST(ActivityCaptureExcerpt, KeepsHeadAndTailAroundTheMarker) {
  const std::string text = hundredCharacters();
  EXPECT_EQ(excerpt(text, 0), "");
  EXPECT_EQ(excerpt(text, 100), text);
  EXPECT_EQ(excerpt(text, 250), text);
  EXPECT_EQ(excerpt(text, 10), "[… visible");
  EXPECT_EQ(excerpt(text, 63), "[… visible excerpt …]");
  const std::string cut = excerpt(text, 64);
  EXPECT_EQ(cut, text.substr(0, 16) + std::string(ActivityCaptureExcerpt::marker) + text.substr(75));
  EXPECT_EQ(characterCount(cut), 64u);
  EXPECT_EQ(characterCount(ActivityCaptureExcerpt::marker), 23u);
}

TEST(ActivityCaptureExcerpt, AHeadEndingInACarriageReturnLeavesItToTheTail) {
  // The marker begins with a line feed, which a carriage return before it would join.
  std::string text = hundredCharacters();
  text[15] = '\r';
  const std::string cut = excerpt(text, 64);
  EXPECT_EQ(cut, text.substr(0, 15) + std::string(ActivityCaptureExcerpt::marker) + text.substr(74));
  EXPECT_EQ(characterCount(cut), 64u);
  EXPECT_EQ(characterCount(excerpt(std::string(100, '\r'), 64)), 64u);
}

TEST(ActivityCaptureExcerpt, CountsCharactersNotBytes) {
  std::string text;
  for (int index = 0; index < 100; ++index) text += "👍🏽";
  const std::string cut = excerpt(text, 73);  // Room for 50: a head of 20, a tail of 30.
  EXPECT_EQ(characterCount(cut), 73u);
  EXPECT_TRUE(cut.starts_with(std::string(characterPrefix(text, 20)) + "\n["));
}

TEST(ActivityCaptureExcerpt, SharesTheBudgetInRounds) {
  EXPECT_EQ(allocate({10, 100}, 60), (Allotments{10, 50}));
  EXPECT_EQ(allocate({5, 5, 5}, 2), (Allotments{1, 1, 0}));
  EXPECT_EQ(allocate({5, 5, 5}, 0), (Allotments{0, 0, 0}));
  EXPECT_EQ(allocate({5, 5, 5}, -1), (Allotments{0, 0, 0}));
  EXPECT_EQ(allocate({}, 10), Allotments{});
  EXPECT_EQ(allocate({-3, 4}, 10), (Allotments{0, 4}));
  EXPECT_EQ(allocate({1000, 100}, 500), (Allotments{400, 100}));
  EXPECT_EQ(allocate({3, 3}, 100), (Allotments{3, 3}));
  EXPECT_EQ(allocate({0, 7}, 7), (Allotments{0, 7}));
}

}  // namespace
}  // namespace tessaryn
