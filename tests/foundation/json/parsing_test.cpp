#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/json/document_reader.hpp"

namespace tessaryn::json {
namespace {

TEST(Parsing, RefusesMalformedText) {
  const std::vector<std::string> texts = {
      "",    " ",        "{",        "[1,]",  R"({"a":1,})", "nul",    "01",           "1.",          ".5",
      "+1",  R"("\x")",  "\"\x01\"", "[1 2]", R"({"a" 1})",  "{1:2}",  "1 2",          "[] x",        "/* note */ 1",
      "NaN", "Infinity", "-",        "1e",    "tru",         "\"open", R"({"a":[}]})", "[\"\\u12\"]", "'single'",
  };
  for (const std::string& text : texts) {
    EXPECT_THROW(parse(text), DecodingError) << text;
  }
}

TEST(Parsing, RefusesInvalidUTF8AndLoneSurrogates) {
  const std::vector<std::string> texts = {
      "\"\xff\"",    "\"\xc0\x80\"", "\"\xe0\x80\xaf\"",  "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"a\xc3\"",
      R"("\ud800")", R"("\udc00")",  R"("\ud800\u0041")", R"("\ud800 ")",     "{\"\xff\":1}",
  };
  for (const std::string& text : texts) {
    EXPECT_THROW(decode<std::string>(text), DecodingError) << text;
    EXPECT_THROW(parse("[" + text + "]"), DecodingError) << text;
  }
  EXPECT_EQ(decode<std::string>(R"("\ud834\udd1e \u00e9 \/ \n")"), "\xf0\x9d\x84\x9e \xc3\xa9 / \n");
  EXPECT_EQ(decode<std::string>("\"\xf0\x9d\x84\x9e\""), "\xf0\x9d\x84\x9e");
}

TEST(Parsing, RefusesTextThatIsNotUTF8OnWriting) {
  EXPECT_THROW(encode(std::string("\xed\xa0\x80")), EncodingError);
  EXPECT_THROW(encode(std::string("ab\xc3")), EncodingError);
  EXPECT_EQ(encode(std::string("\x01\x7f\xc3\xa9\t")), "\"\\u0001\x7f\xc3\xa9\\t\"");
}

std::string nestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(Parsing, LimitsDepthAndSize) {
  EXPECT_NO_THROW(parse(nestedArrays(512)));
  try {
    parse(nestedArrays(513));
    FAIL() << "parsed";
  } catch (const DecodingError& error) {
    EXPECT_STREQ(error.what(), "The JSON text is nested deeper than 512 levels.");
  }
  // A skipped member is held to the same depth.
  EXPECT_THROW(decode<std::vector<int>>("{\"x\":" + nestedArrays(600) + "}"), DecodingError);
  EXPECT_THROW(parse(R"("0123456789")", Limits{512, 11}), DecodingError);
  EXPECT_NO_THROW(parse(R"("012345678")", Limits{512, 11}));

  DecodingOptions small;
  small.limits.maximumBytes = 8;
  DocumentReader<std::vector<int>> reader(small);
  reader.write("[1,2,");
  EXPECT_THROW(reader.write("3,4]"), DecodingError);
  Value deep;
  for (int level = 0; level < 600; ++level) deep = Value(Value::Array{std::move(deep)});
  EXPECT_THROW(encode(deep), EncodingError);
}

TEST(Parsing, DocumentsInPartsDecodeLikeWholeOnes) {
  const std::string text = R"({"b":[1,-0,1.5e-3,18446744073709551615,-9223372036854775808,true,null],)"
                           R"("a\u00e9\/":"x\"y\\z\ud834\udd1e caf\u00e9 \u0000 tail","c":{"d":[],"e":{}}})";
  const Value whole = parse(text);
  DocumentReader<Value> reader;
  for (char character : text) reader.write(std::string_view(&character, 1));
  EXPECT_EQ(reader.finish(), whole);
  EXPECT_EQ(encode(whole),
            "{\"a\xc3\xa9\\/\":\"x\\\"y\\\\z\xf0\x9d\x84\x9e caf\xc3\xa9 \\u0000 tail\","
            "\"b\":[1,-0,0.0015,18446744073709551615,-9223372036854775808,true,null],\"c\":{\"d\":[],\"e\":{}}}");
  DocumentReader<Value> incomplete;
  incomplete.write(text.substr(0, 10));
  EXPECT_THROW(incomplete.finish(), DecodingError);
}

struct Passage {
  double start = 0;
  std::string text;
  std::optional<std::vector<std::int32_t>> words;
  Date at;
};
BOOST_DESCRIBE_STRUCT(Passage, (), (start, text, words, at))

// Damaged documents: every one is refused with a decoding error or read, never anything else.
TEST(Parsing, DamagedDocumentsFailCleanly) {
  const std::string original =
      R"([{"start":1.5,"text":"caf\u00e9 \ud834\udd1e","words":[1,-2,300],"at":"2024-05-01T12:34:56.789Z"},)"
      R"({"start":-0,"text":"","words":null,"at":"2024-05-01T12:34:56Z","x":{"y":[true,false,null]}}])";
  const std::string alphabet = "{}[]\",:\\0123456789.eE+-tfnul \x80\xff";
  std::mt19937 random(1);
  int read = 0;
  int refused = 0;
  for (int attempt = 0; attempt < 20000; ++attempt) {
    std::string damaged = original;
    for (int change = 0; change < 1 + attempt % 3; ++change) {
      const std::size_t at = random() % damaged.size();
      switch (random() % 3) {
        case 0:
          damaged[at] = alphabet[random() % alphabet.size()];
          break;
        case 1:
          damaged.erase(at, 1);
          break;
        default:
          damaged.insert(at, 1, alphabet[random() % alphabet.size()]);
          break;
      }
    }
    try {
      decode<std::vector<Passage>>(damaged);
      ++read;
    } catch (const DecodingError&) {
      ++refused;
    }
    try {
      parse(damaged);
    } catch (const DecodingError&) {
      ++refused;
    }
  }
  EXPECT_GT(refused, 20000);
  EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace tessaryn::json
