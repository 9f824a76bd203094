#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/normalization.hpp"

namespace tessaryn {
namespace {

TEST(CaseMapping, MapsEachCodePointWithoutLocale) {
  EXPECT_EQ(lowercased("Weekly SYNC 42"), "weekly sync 42");
  EXPECT_EQ(lowercased("\xC3\x84RGER \xC3\x89T\xC3\x89"), "\xC3\xA4rger \xC3\xa9t\xC3\xa9");      // ÄRGER ÉTÉ
  EXPECT_EQ(lowercased("I\xC4\xB0"), "ii\xCC\x87");                                               // Iİ: no Turkish rule
  EXPECT_EQ(lowercased("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x83");  // ΟΔΟΣ → οδοσ
  EXPECT_EQ(uppercased("stra\xC3\x9F"
                       "e"),
            "STRASSE");
  EXPECT_EQ(uppercased("\xC3\xA9t\xC3\xA9"), "\xC3\x89T\xC3\x89");
  EXPECT_EQ(caseFolded("Stra\xC3\x9F"
                       "e"),
            "strasse");
}

TEST(CaseMapping, ComparesWithoutRegardToCaseOrAccentEncoding) {
  EXPECT_TRUE(equalsIgnoringCase("STRASSE",
                                 "stra\xC3\x9F"
                                 "e"));
  EXPECT_TRUE(equalsIgnoringCase("Caf\xC3\xA9", "CAFE\xCC\x81"));  // Composed and decomposed É.
  EXPECT_FALSE(equalsIgnoringCase("cafe", "caf\xC3\xA9"));
  EXPECT_TRUE(containsIgnoringCase("Weekly Sync", "weekly"));
  EXPECT_TRUE(
      containsIgnoringCase("Besprechung \xC3\x9C"
                           "bersicht",
                           "\xC3\xBC"
                           "bersicht"));
  EXPECT_TRUE(containsIgnoringCase("anything", ""));
  EXPECT_FALSE(containsIgnoringCase("Weekly", "weekly sync"));
  EXPECT_EQ(compareIgnoringCase("apple", "BANANA"), std::strong_ordering::less);
  EXPECT_EQ(compareIgnoringCase("Apple", "aPPLE"), std::strong_ordering::equal);
}

TEST(Normalization, ComposesAndDecomposes) {
  EXPECT_EQ(nfc("e\xCC\x81"), "\xC3\xA9");
  EXPECT_EQ(nfd("\xC3\xA9"), "e\xCC\x81");
  EXPECT_EQ(nfc("\xE1\x84\x80\xE1\x85\xA1"), "\xEA\xB0\x80");  // Hangul jamo compose to 가.
  EXPECT_TRUE(isNfc("plain \xC3\xA9"));
  EXPECT_FALSE(isNfc("e\xCC\x81"));
  EXPECT_EQ(nfc("ascii only"), "ascii only");
}

TEST(Normalization, OrdersByTheComposedFormThenByBytes) {
  const std::string composed = "\xC3\xA9";     // é
  const std::string decomposed = "e\xCC\x81";  // e and a combining acute accent
  // By bytes the decomposed form would sort before "f"; composed, both come after it.
  EXPECT_EQ(compareInNfc("f", decomposed), std::strong_ordering::less);
  EXPECT_EQ(compareInNfc(decomposed, composed), std::strong_ordering::less);
  EXPECT_EQ(compareInNfc(composed, composed), std::strong_ordering::equal);
  EXPECT_EQ(compareInNfc("b", "a"), std::strong_ordering::greater);
  const std::set<std::string, NfcOrder> keys{composed, "f", decomposed, "e"};
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()),
            (std::vector<std::string>{"e", "f", decomposed, composed}));
}

}  // namespace
}  // namespace tessaryn
