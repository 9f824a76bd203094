#include "tessaryn/foundation/os/tessaryn_environment.hpp"

#include <gtest/gtest.h>

namespace tessaryn {
namespace {

TEST(TessarynEnvironment, FallsBackToTheFormerPrefixOnlyForAMissingProductName) {
  const auto legacyOnly = Environment::fromVariables({{"QUORVANE_CONFIG", "/old/config.json"}});
  EXPECT_EQ(TessarynEnvironment::value("TESSARYN_CONFIG", legacyOnly), "/old/config.json");

  const auto both = Environment::fromVariables({{"TESSARYN_CONFIG", ""}, {"QUORVANE_CONFIG", "/old/config.json"}});
  EXPECT_EQ(TessarynEnvironment::value("TESSARYN_CONFIG", both), "");

  const auto neither = Environment::fromVariables({{"QUORVANE_OTHER", "x"}});
  EXPECT_EQ(TessarynEnvironment::value("TESSARYN_CONFIG", neither), std::nullopt);
}

TEST(TessarynEnvironment, GivesNoFallbackToOtherNames) {
  const auto environment = Environment::fromVariables({{"QUORVANE_HOME", "/old"}, {"QUORVANE_", "bare"}});
  EXPECT_EQ(TessarynEnvironment::value("HOME", environment), std::nullopt);
  EXPECT_EQ(TessarynEnvironment::value("XTESSARYN_HOME", environment), std::nullopt);
  EXPECT_EQ(TessarynEnvironment::value("TESSARYN_", environment), "bare");
}

}  // namespace
}  // namespace tessaryn
