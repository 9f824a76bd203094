#include "tessaryn/foundation/os/support_folders.hpp"

#include <gtest/gtest.h>

namespace tessaryn {
namespace {

TEST(SupportFolders, LieInTheDataHomeWhenItIsAbsolute) {
  const auto environment = Environment::fromVariables({{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "/data/ada"}});
  EXPECT_EQ(applicationSupportDirectory(environment), "/data/ada");
  EXPECT_EQ(productSupportFolder(environment), "/data/ada/Tessaryn");
  EXPECT_EQ(legacySupportFolder(environment), "/data/ada/Quorvane");
  EXPECT_EQ(supportFolder("Other", environment), "/data/ada/Other");
}

TEST(SupportFolders, FallBackToTheHomeFolder) {
  for (const char* dataHome : {"", "relative/data"}) {
    const auto environment = Environment::fromVariables({{"HOME", "/home/ada"}, {"XDG_DATA_HOME", dataHome}});
    EXPECT_EQ(productSupportFolder(environment), "/home/ada/.local/share/Tessaryn") << dataHome;
  }
  EXPECT_EQ(productSupportFolder(Environment::fromVariables({{"HOME", "/home/ada"}})),
            "/home/ada/.local/share/Tessaryn");
}

}  // namespace
}  // namespace tessaryn
