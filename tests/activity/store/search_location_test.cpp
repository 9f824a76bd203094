#include "tessaryn/activity/store/search_location.hpp"

#include <gtest/gtest.h>

namespace tessaryn {
namespace {

const std::filesystem::path workingFolder = "/work/here";

std::filesystem::path rootFor(Environment::Variables variables) {
  variables.emplace("HOME", "/home/ada");
  return ActivitySearchLocation::activityRoot(Environment::fromVariables(std::move(variables)), workingFolder);
}

TEST(ActivitySearchLocation, TakesTheFirstRuleThatApplies) {
  EXPECT_EQ(rootFor({{"TESSARYN_ACTIVITY_ROOT", "/data/activity"}, {"TESSARYN_CONFIG", "/etc/t/config.json"}}),
            "/data/activity");
  EXPECT_EQ(rootFor({{"TESSARYN_ACTIVITY_ROOT", ""}, {"TESSARYN_CONFIG", "~/settings/config.json"}}),
            "/home/ada/settings/activity");
  EXPECT_EQ(rootFor({{"TESSARYN_CONFIG", ""}}), "/home/ada/.local/share/Tessaryn/activity");
  EXPECT_EQ(rootFor({{"XDG_DATA_HOME", "/xdg"}}), "/xdg/Tessaryn/activity");
}

TEST(ActivitySearchLocation, ResolvesRelativePathsWithoutExpandingTheRoot) {
  EXPECT_EQ(rootFor({{"TESSARYN_ACTIVITY_ROOT", "~/activity"}}), "/work/here/~/activity");
  EXPECT_EQ(rootFor({{"TESSARYN_CONFIG", "config.json"}}), "/work/here/activity");
  EXPECT_EQ(rootFor({{"TESSARYN_CONFIG", "/etc/t/"}}), "/etc/activity");
}

TEST(ActivitySearchLocation, IgnoresTheFormerPrefix) {
  EXPECT_EQ(rootFor({{"QUORVANE_ACTIVITY_ROOT", "/old"}, {"QUORVANE_CONFIG", "/old/config.json"}}),
            "/home/ada/.local/share/Tessaryn/activity");
}

}  // namespace
}  // namespace tessaryn
