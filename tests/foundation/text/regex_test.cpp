#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tessaryn/foundation/text/regex.hpp"
#include "tessaryn/foundation/text/text_error.hpp"

namespace tessaryn {
namespace {

std::vector<std::string> textsOf(const std::vector<RegexMatch>& matches) {
  std::vector<std::string> texts;
  texts.reserve(matches.size());
  for (const RegexMatch& match : matches) texts.emplace_back(match.text());
  return texts;
}

TEST(Regex, MatchesWithUnicodeClassesAndBoundaries) {
  const Regex reasons("\\b(?:because|due to|root cause)\\b");
  EXPECT_TRUE(reasons.matches("it failed because the cache was stale"));
  EXPECT_FALSE(reasons.matches("becauseless"));
  EXPECT_TRUE(Regex("^\\w+$").matches("\xC3\xA9t\xC3\xA9"));  // Letters of any script are \w.
  EXPECT_TRUE(
      Regex("\\s").matches("a\xC2\xA0"
                           "b"));  // A no-break space is \s.
  EXPECT_TRUE(Regex("^\xC3\xA9t\xC3\xA9$", {.ignoreCase = true}).matches("\xC3\x89T\xC3\x89"));
  EXPECT_TRUE(Regex("(?i)^weekly").matches("WEEKLY sync"));
  EXPECT_FALSE(Regex("^done[.!]?$").matches("done\nmore"));                           // "^" and "$" span the text.
  EXPECT_TRUE(Regex("^more$", {.multiline = true}).matches("done\xE2\x80\xA8more"));  // Any line break counts.
  EXPECT_FALSE(Regex("a.b").matches("a\rb"));
  EXPECT_TRUE(Regex("a.b", {.dotMatchesNewlines = true}).matches("a\rb"));
  EXPECT_TRUE(Regex(Regex::escaped("a+b (c)?")).matches("x a+b (c)? y"));
  EXPECT_FALSE(Regex("x").matches("\xFF\xFE"));  // Bytes that are not UTF-8 match nothing and throw nothing.
}

TEST(Regex, GivesGroupsAndOffsets) {
  const Regex pattern("(?<key>[a-z]+)=(\\d+)?");
  const auto found = pattern.firstMatch("x: size= count=12", 3);
  if (!found) FAIL() << "no match";
  const RegexMatch& match = *found;
  EXPECT_EQ(match.text(), "size=");
  EXPECT_EQ(match.begin(), 3u);
  EXPECT_EQ(match.end(), 8u);
  EXPECT_EQ(match.group(1), "size");
  EXPECT_EQ(match.group(2), std::nullopt);  // Took no part.
  EXPECT_EQ(match.group(3), std::nullopt);  // Does not exist.
  EXPECT_EQ(pattern.groupCount(), 2u);
  EXPECT_EQ(pattern.groupNumber("key"), 1u);
  EXPECT_EQ(pattern.groupNumber("none"), std::nullopt);
  EXPECT_EQ(pattern.firstMatch("nothing here"), std::nullopt);
}

TEST(Regex, FindsAllMatchesIncludingEmptyOnes) {
  using Texts = std::vector<std::string>;
  EXPECT_EQ(textsOf(Regex("[0-9]+").allMatches("a1 b22 c333")), (Texts{"1", "22", "333"}));
  EXPECT_EQ(textsOf(Regex("a*").allMatches("baa")), (Texts{"", "aa", ""}));
  EXPECT_EQ(Regex("").allMatches("\xC3\xA9\r\n").size(), 3u);  // Before é, before CR LF, at the end.
  EXPECT_EQ(textsOf(Regex("#\\w+").allMatches("")), Texts{});
}

TEST(Regex, ReplacesWithGroupReferences) {
  const Regex pair("(\\w+)@(?<host>\\w+)");
  EXPECT_EQ(pair.replaceAll("a@b, c@d", "$2:$1"), "b:a, d:c");
  EXPECT_EQ(pair.replaceAll("a@b", "${host}/${1}"), "b/a");
  EXPECT_EQ(pair.replaceAll("a@b", "\\$1 costs $$2"), "$1 costs $2");
  EXPECT_EQ(pair.replaceAll("a@b", "$10"), "a0");  // No group 10: group 1 and a zero.
  EXPECT_EQ(Regex("(x)?y").replaceAll("y", "[$1]"), "[]");
  EXPECT_EQ(Regex("https?://\\S+").replaceAll("see https://a.b/c now", "[link]"), "see [link] now");
  EXPECT_EQ(
      Regex("\\d").replaceAll("a1b2", [](const RegexMatch& match) { return "<" + std::string(match.text()) + ">"; }),
      "a<1>b<2>");
  EXPECT_THROW(pair.replaceAll("a@b", "$3"), RegexPatternError);
  EXPECT_THROW(pair.replaceAll("a@b", "${port}"), RegexPatternError);
  EXPECT_THROW(pair.replaceAll("a@b", "cost: $"), RegexPatternError);
}

TEST(Regex, SplitsBetweenMatches) {
  using Pieces = std::vector<std::string_view>;
  EXPECT_EQ(Regex(",\\s*").split("a, b,,c"), (Pieces{"a", "b", "", "c"}));
  EXPECT_EQ(Regex(",").split(",a,"), (Pieces{"", "a", ""}));
  EXPECT_EQ(Regex("x*").split("ab"), (Pieces{"ab"}));
  EXPECT_EQ(Regex(",").split(""), (Pieces{""}));
}

TEST(Regex, RefusesPatternsThatDoNotCompile) {
  const auto compile = [](std::string_view pattern) { return Regex(pattern); };
  try {
    compile("(unclosed");
    FAIL() << "compiled";
  } catch (const RegexPatternError& error) {
    EXPECT_EQ(error.offset(), 9u);
    EXPECT_NE(std::string(error.what()).find("missing closing parenthesis"), std::string::npos) << error.what();
  }
  EXPECT_THROW(compile("\\C"), RegexPatternError);  // Would match half a character.
  EXPECT_THROW(compile("\xC3("), RegexPatternError);
}

TEST(Regex, ACatastrophicSearchIsAnErrorNotANoMatch) {
  const Regex catastrophic("^(a+)+$");
  const std::string text = std::string(5000, 'a') + "!";
  for (const auto& search : std::vector<std::function<void()>>{
           [&] { catastrophic.matches(text); }, [&] { catastrophic.allMatches(text); },
           [&] { catastrophic.replaceAll(text, "x"); }, [&] { catastrophic.split(text); }}) {
    try {
      search();
      FAIL() << "finished";
    } catch (const RegexMatchError& error) {
      EXPECT_EQ(error.reason(), RegexMatchError::Reason::matchLimit);
    }
  }
  // The same pattern still answers where it can.
  EXPECT_TRUE(catastrophic.matches("aaaa"));
}

TEST(Regex, OnePatternServesManyThreads) {
  static const Regex identifiers("(?:\\b[A-Za-z]+-)?[0-9]+|#");
  std::vector<std::size_t> found(4);
  std::vector<std::thread> threads;
  threads.reserve(found.size());
  for (std::size_t index = 0; index < found.size(); ++index) {
    threads.emplace_back([&, index] {
      for (int round = 0; round < 500; ++round) found[index] = identifiers.allMatches("Fix PR-1234 and #5, 6").size();
    });
  }
  for (auto& thread : threads) thread.join();
  for (const std::size_t count : found) EXPECT_EQ(count, 4u);  // "PR-1234", "#", "5" and "6".
}

}  // namespace
}  // namespace tessaryn
