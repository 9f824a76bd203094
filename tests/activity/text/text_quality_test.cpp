#include "tessaryn/activity/text/text_quality.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

// A line of `words` words of equal size padded to exactly `length` characters, with `middle`
// placed inside the second word and `end` as its last character.
std::string line(std::size_t length, std::size_t words, const std::string& middle = "", const std::string& end = "") {
  std::string text;
  for (std::size_t word = 0; word < words; ++word) {
    if (word > 0) text += ' ';
    text += "w";
    if (word == 1) text += middle;
  }
  while (characterCount(text) + characterCount(end) < length) text.insert(text.begin(), 'x');
  return text + end;
}

TEST(ActivityTextQuality, CountsBodyLikeLinesWhole) {
  using ActivityTextQuality::lineBodyLikeCharacters;
  EXPECT_EQ(lineBodyLikeCharacters(std::string(120, 'x')), 120);  // One unbroken word, as in Chinese.
  EXPECT_EQ(lineBodyLikeCharacters(line(120, 6)), 0);
  EXPECT_EQ(lineBodyLikeCharacters(line(120, 12)), 120);
  EXPECT_EQ(lineBodyLikeCharacters(line(60, 8, "", ".")), 60);
  EXPECT_EQ(lineBodyLikeCharacters(line(60, 7, "", ".")), 0);
  EXPECT_EQ(lineBodyLikeCharacters(line(85, 9, ";")), 85);
  EXPECT_EQ(lineBodyLikeCharacters(line(60, 8, "", "。")), 60);
  EXPECT_EQ(lineBodyLikeCharacters(std::string(100, 'x') + "。"), 101);
}

TEST(ActivityTextQuality, CountsWrappedProseWhole) {
  const std::string wrapped = line(50, 6) + "\n" + line(50, 6, ".") + "\n" + line(50, 6);
  EXPECT_EQ(ActivityTextQuality::bodyLikeCharacters(wrapped), 150);
  const std::string unpunctuated = line(50, 6) + "\n" + line(50, 6) + "\n" + line(50, 6);
  EXPECT_EQ(ActivityTextQuality::bodyLikeCharacters(unpunctuated), 0);
  EXPECT_EQ(ActivityTextQuality::bodyLikeCharacters(line(60, 8, "", ".") + "\r\n\r\nMenu"), 60);
  EXPECT_EQ(ActivityTextQuality::bodyLikeCharacters("\n\n"), 0);
  EXPECT_EQ(ActivityTextQuality::bodyLikeCharacters(""), 0);
}

TEST(ActivityTextQuality, TellsLabelsFromSentences) {
  using ActivityTextQuality::isLabelLikeLine;
  EXPECT_TRUE(isLabelLikeLine("Settings"));
  EXPECT_FALSE(isLabelLikeLine(line(71, 3)));
  EXPECT_FALSE(isLabelLikeLine(line(40, 5, "", "?")));
  EXPECT_TRUE(isLabelLikeLine(line(40, 5)));
  EXPECT_FALSE(isLabelLikeLine(line(20, 9)));
  EXPECT_TRUE(ActivityTextQuality::isLabelLikeText("Home\nProducts\nAbout us"));
  EXPECT_FALSE(ActivityTextQuality::isLabelLikeText("Home\n" + line(71, 3)));
  EXPECT_FALSE(ActivityTextQuality::isLabelLikeText(""));
  EXPECT_FALSE(ActivityTextQuality::isLabelLikeText("\n"));
}

TEST(ActivityTextQuality, NavigationHeavyNeedsSixBlocksAndMoreNavigationText) {
  EXPECT_FALSE(ActivityTextQuality::isNavigationHeavy(0, 100, 5));
  EXPECT_TRUE(ActivityTextQuality::isNavigationHeavy(0, 100, 6));
  EXPECT_FALSE(ActivityTextQuality::isNavigationHeavy(100, 100, 6));
}

}  // namespace
}  // namespace tessaryn
