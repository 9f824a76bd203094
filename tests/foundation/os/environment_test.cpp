#include "tessaryn/foundation/os/environment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

TEST(Environment, TellsAnEmptyValueFromAMissingOne) {
  const auto environment = Environment::fromVariables({{"EMPTY", ""}, {"SET", "value"}, {"RELATIVE", "data"}});
  EXPECT_EQ(environment.value("EMPTY"), "");
  EXPECT_EQ(environment.nonEmptyValue("EMPTY"), std::nullopt);
  EXPECT_EQ(environment.value("SET"), "value");
  EXPECT_EQ(environment.value("MISSING"), std::nullopt);
  EXPECT_EQ(environment.absolutePath("RELATIVE"), std::nullopt);
}

TEST(Environment, FindsTheHomeFolder) {
  EXPECT_EQ(Environment::fromVariables({{"HOME", "/home/ada"}}, "/account").homeFolder(), "/home/ada");
  EXPECT_EQ(Environment::fromVariables({{"HOME", "relative"}}, "/account").homeFolder(), "/account");
  EXPECT_THROW(Environment::fromVariables({}).homeFolder(), TessarynError);
}

TEST(Environment, CopiesTheVariablesOfThisProcess) {
  ::setenv("TESSARYN_ENVIRONMENT_PROBE", "seen", 1);
  const auto environment = Environment::ofProcess();
  ::unsetenv("TESSARYN_ENVIRONMENT_PROBE");
  EXPECT_EQ(environment.value("TESSARYN_ENVIRONMENT_PROBE"), "seen");
  EXPECT_EQ(Environment::ofProcess().value("TESSARYN_ENVIRONMENT_PROBE"), std::nullopt);
}

}  // namespace
}  // namespace tessaryn
