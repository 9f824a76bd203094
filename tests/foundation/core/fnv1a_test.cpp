#include "tessaryn/foundation/core/fnv1a.hpp"

#include <gtest/gtest.h>

#include <boost/describe.hpp>

#include "tessaryn/foundation/core/case_name.hpp"

namespace tessaryn {
namespace {

TEST(Fnv1a64, MatchesPublishedValues) {
  EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ULL);
}

TEST(Fnv1a64, WritesHexWithoutLeadingZeros) {
  EXPECT_EQ(lowercaseHex(0), "0");
  EXPECT_EQ(lowercaseHex(0x0abcULL), "abc");
  EXPECT_EQ(lowercaseHex(0xffffffffffffffffULL), "ffffffffffffffff");
}

enum class Sample { first, secondCase };
BOOST_DESCRIBE_ENUM(Sample, first, secondCase)

TEST(CaseName, ReadsAndWritesExactNames) {
  EXPECT_EQ(caseName(Sample::secondCase), "secondCase");
  EXPECT_EQ(caseName(static_cast<Sample>(7)), "");
  EXPECT_EQ(caseNamed<Sample>("first"), Sample::first);
  EXPECT_FALSE(caseNamed<Sample>("First"));
  EXPECT_FALSE(caseNamed<Sample>(""));
}

}  // namespace
}  // namespace tessaryn
