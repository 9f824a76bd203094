#include "tessaryn/library/notes/yaml_scalar.hpp"

#include <gtest/gtest.h>

namespace tessaryn {
namespace {

TEST(YamlScalar, QuotedFormEscapesWhatWouldBreakTheScalar) {
  const struct {
    std::string_view text;
    std::string_view quoted;
  } cases[] = {
      {"Weekly sync", "\"Weekly sync\""},
      {"", "\"\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\notes\\", "\"C:\\\\notes\\\\\""},
      {"one\ntwo\r\n", "\"one\\ntwo\\r\\n\""},
      {"tab\there", "\"tab\there\""},
      {"bell\x07 del\x7F", "\"bell\\u0007 del\\u007F\""},
      {"next\xC2\x85line \xEF\xBF\xBF", "\"next\\u0085line \\uFFFF\""},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\""},
  };
  for (const auto& test : cases) EXPECT_EQ(YamlScalar::quoted(test.text), test.quoted) << test.text;
}

TEST(YamlScalar, OnlyTextThatReadsBackAsItselfStandsPlain) {
  for (const char* plain : {"Ana", "Jos\xC3\xA9 Mar\xC3\xADn", "Dr. Who", "Mary-Jane O'Neil (guest)", "Ana 2"}) {
    EXPECT_EQ(YamlScalar::plainOrQuoted(plain), plain);
  }
  for (const char* misread :
       {"", "yes", "Off", "null", "42", "a: b", "x #y", "[a]", "'a'", "-a", "Ana\nBob", "Ana\t"}) {
    EXPECT_EQ(YamlScalar::plainOrQuoted(misread), YamlScalar::quoted(misread)) << misread;
  }
}

}  // namespace
}  // namespace tessaryn
