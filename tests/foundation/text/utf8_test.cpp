#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/text/text_offsets.hpp"
#include "tessaryn/foundation/text/utf16.hpp"
#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn {
namespace {

struct RepairCase {
  std::string bytes;
  std::string repaired;
};

TEST(Utf8, ValidatesAndRepairsEachMaximalPart) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<RepairCase> cases = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a\xC3", "a" + fffd},                            // Truncated two-byte sequence.
      {"\xE2\x82z", fffd + "z"},                        // Truncated three-byte sequence: one replacement.
      {"\x80\x80", fffd + fffd},                        // Stray continuation bytes: one each.
      {"\xC0\xAF", fffd + fffd},                        // Overlong form of "/".
      {"\xED\xA0\x80", fffd + fffd + fffd},             // Surrogate.
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // Past U+10FFFF.
      {"\xF0\x9F\x98", fffd},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& [bytes, repaired] : cases) {
    EXPECT_EQ(isValidUtf8(bytes), bytes == repaired) << bytes;
    EXPECT_EQ(repairUtf8(bytes), repaired) << bytes;
  }
}

TEST(Utf8, EscapesEachByteOfAnIllFormedSequence) {
  const std::vector<RepairCase> cases = {
      {"plain \\x41 caf\xC3\xA9", "plain \\x41 caf\xC3\xA9"},
      {"bad-\xff-name.jsonl", "bad-\\xFF-name.jsonl"},
      {"a\xC3", "a\\xC3"},
      {"\xE2\x82z", "\\xE2\\x82z"},
      {"\xED\xA0\x80\xC3\xA9", "\\xED\\xA0\\x80\xC3\xA9"},
  };
  for (const auto& [bytes, escaped] : cases) {
    EXPECT_EQ(escapingInvalidUtf8(bytes), escaped) << bytes;
    EXPECT_TRUE(isValidUtf8(escapingInvalidUtf8(bytes)));
  }
}

TEST(Utf8, DecodesForwardsAndBackwards) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
  std::vector<char32_t> forwards;
  for (const char32_t codePoint : CodePoints(text)) forwards.push_back(codePoint);
  EXPECT_EQ(forwards, (std::vector<char32_t>{U'a', U'é', U'€', U'😀'}));
  EXPECT_EQ(decodeCodePointBefore(text, text.size()), (DecodedCodePoint{U'😀', 4}));
  EXPECT_EQ(decodeCodePointBefore(text, 6), (DecodedCodePoint{U'€', 3}));
  EXPECT_FALSE(decodeCodePointBefore("a\x80", 2).wellFormed);
  EXPECT_EQ(codePointCount(text), 4u);

  std::string encoded;
  for (const char32_t codePoint : forwards) appendUtf8(encoded, codePoint);
  appendUtf8(encoded, 0xD800);
  EXPECT_EQ(encoded, text + "\xEF\xBF\xBD");
}

TEST(Utf16, CountsSurrogatePairsAsTwoUnits) {
  const std::string text =
      "\xF0\x9F\x98\x80"
      "ab\xC3\xA9";  // 😀abé
  EXPECT_EQ(byteLength(text), 8u);
  EXPECT_EQ(utf16Length(text), 5u);
  EXPECT_EQ(toUtf16(text), u"😀abé");
  EXPECT_EQ(fromUtf16(toUtf16(text)), text);
  EXPECT_EQ(fromUtf16(std::u16string(1, char16_t(0xD83D)) + u"x"), "\xEF\xBF\xBDx");
}

TEST(TextOffsets, ConvertBetweenBytesCodePointsAndUtf16) {
  const std::string text =
      "\xF0\x9F\x98\x80"
      "ab\xC3\xA9";  // 😀abé
  // An offset past the emoji and "a": 3 UTF-16 units, 2 code points, 5 bytes.
  EXPECT_EQ(byteOffsetFromUtf16(text, 3), 5u);
  EXPECT_EQ(codePointOffsetFromUtf16(text, 3), 2u);
  EXPECT_EQ(utf16OffsetFromCodePoints(text, 2), 3u);
  EXPECT_EQ(byteOffsetFromCodePoints(text, 2), 5u);
  EXPECT_EQ(utf16OffsetFromBytes(text, 5), 3u);
  EXPECT_EQ(codePointOffsetFromBytes(text, 5), 2u);
  // The ends convert; inside a surrogate pair, inside a sequence or past the end nothing does.
  EXPECT_EQ(byteOffsetFromUtf16(text, 0), 0u);
  EXPECT_EQ(byteOffsetFromUtf16(text, 5), 8u);
  EXPECT_EQ(utf16OffsetFromBytes(text, 8), 5u);
  EXPECT_EQ(byteOffsetFromUtf16(text, 1), std::nullopt);
  EXPECT_EQ(codePointOffsetFromUtf16(text, 1), std::nullopt);
  EXPECT_EQ(utf16OffsetFromBytes(text, 2), std::nullopt);
  EXPECT_EQ(byteOffsetFromUtf16(text, 6), std::nullopt);
  EXPECT_EQ(byteOffsetFromCodePoints(text, 5), std::nullopt);
}

}  // namespace
}  // namespace tessaryn
