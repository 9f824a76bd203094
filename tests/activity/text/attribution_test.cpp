#include "tessaryn/activity/text/attribution.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace tessaryn {
namespace {

using namespace ActivityAttribution;

TEST(ActivityAttribution, TheCaseSensitiveRulesRemoveOnePrefixOfTheirOwnList) {
  const struct {
    std::string_view text;
    std::string_view statement;
    std::string_view label;
  } cases[] = {
      {"Captured statement: The document states that x", "The document states that x", "The document states that x"},
      {"The document states that x", "x", "x"},
      {"captured statement: x", "captured statement: x", "captured statement: x"},
      {"Visible request (author unverified): Fix it", "Visible request (author unverified): Fix it", "Fix it"},
      {"Visible question (author unverified): Why?", "Visible question (author unverified): Why?", "Why?"},
  };
  for (const auto& each : cases) {
    EXPECT_EQ(withoutFirstOf(each.text, statementPrefixes), each.statement) << each.text;
    EXPECT_EQ(withoutFirstOf(each.text, labelPrefixes), each.label) << each.text;
  }
}

TEST(ActivityAttribution, TheLowercasedRuleRemovesBothPrefixesInTheirOrder) {
  EXPECT_EQ(withoutLowercasedPrefixes("captured statement: the document states that x"), "x");
  EXPECT_EQ(withoutLowercasedPrefixes("the document states that captured statement: x"), "captured statement: x");
  EXPECT_EQ(withoutLowercasedPrefixes("captured statement: captured statement: x"), "captured statement: x");
  EXPECT_EQ(withoutLowercasedPrefixes("Captured statement: x"), "Captured statement: x");
}

}  // namespace
}  // namespace tessaryn
