#include "tessaryn/library/config/tessaryn_version.hpp"

#include <gtest/gtest.h>

namespace tessaryn {
namespace {

TEST(TessarynVersion, ChecksTheThreePartForm) {
  for (const char* valid : {"0.13.1", "10.0.0", "0.0.0", "2147.999.999"})
    EXPECT_TRUE(TessarynVersion::isValid(valid)) << valid;
  for (const char* invalid :
       {"0.13", "0.13.01", "1.2.3.4", "1.2.x", "00.1.2", "1..2", "1.2.", "1.2.3.", "", ".1.2", "1.2.+3"}) {
    EXPECT_FALSE(TessarynVersion::isValid(invalid)) << invalid;
  }
}

TEST(TessarynVersion, BuildNumberFitsOnlyWithinItsRanges) {
  EXPECT_EQ(TessarynVersion::buildNumber("0.13.1"), 13001);
  EXPECT_EQ(TessarynVersion::buildNumber("2147.999.999"), 2147999999);
  for (const char* none : {"2148.0.0", "1.1000.0", "1.0.1000", "1.02.3", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(TessarynVersion::buildNumber(none)) << none;
  }
}

TEST(TessarynVersion, DisplayText) {
  const std::string revision = "1a2b3c4d5e6f";
  EXPECT_EQ(TessarynVersion::displayText("0.13.1", std::nullopt, revision), "0.13.1 (13001) 1a2b3c4");
  EXPECT_EQ(TessarynVersion::displayText("0.13.1", "", revision), "0.13.1 1a2b3c4");
  EXPECT_EQ(TessarynVersion::displayText("0.13.1", "77", revision), "0.13.1 (77) 1a2b3c4");
  EXPECT_EQ(TessarynVersion::displayText("beta", std::nullopt, revision), "beta 1a2b3c4");
  EXPECT_EQ(TessarynVersion::displayText("0.13.1", std::nullopt, ""), "0.13.1 (13001)");
  EXPECT_EQ(TessarynVersion::displayText("0.13.1", std::nullopt, "abc"), "0.13.1 (13001) abc");
}

TEST(TessarynVersion, RevisionIsFortyHexDigits) {
  const auto revision = TessarynVersion::revision();
  ASSERT_EQ(revision.size(), 40u);
  EXPECT_EQ(revision.find_first_not_of("0123456789abcdef"), std::string_view::npos);
}

}  // namespace
}  // namespace tessaryn
