#include "tessaryn/foundation/os/tilde_expansion.hpp"

#include <gtest/gtest.h>

#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

std::optional<std::filesystem::path> knownAccounts(std::string_view user) {
  if (user == "grace") return std::filesystem::path("/home/grace");
  if (user == "daemon") return std::filesystem::path("/");
  return std::nullopt;
}

TEST(TildeExpansion, ExpandsOnlyALeadingTilde) {
  const auto environment = Environment::fromVariables({{"HOME", "/home/ada/"}});
  const struct {
    const char* path;
    const char* expanded;
  } cases[] = {
      {"~", "/home/ada"},
      {"~/Notes", "/home/ada/Notes"},
      {"~/", "/home/ada/"},
      {"~grace/Notes", "/home/grace/Notes"},
      {"~grace", "/home/grace"},
      {"~daemon/x", "/x"},
      {"~nobody-here/Notes", "~nobody-here/Notes"},
      {"/srv/~/Notes", "/srv/~/Notes"},
      {"Notes/~", "Notes/~"},
      {"", ""},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(expandingTilde(test.path, environment, knownAccounts), test.expanded) << test.path;
  }
}

TEST(TildeExpansion, AnUnknownHomeFolderIsAnErrorOnlyWhenNeeded) {
  const auto homeless = Environment::fromVariables({});
  EXPECT_THROW(expandingTilde("~/Notes", homeless, knownAccounts), TessarynError);
  EXPECT_EQ(expandingTilde("~grace/Notes", homeless, knownAccounts), "/home/grace/Notes");
  EXPECT_EQ(expandingTilde("/srv/Notes", homeless, knownAccounts), "/srv/Notes");
}

}  // namespace
}  // namespace tessaryn
