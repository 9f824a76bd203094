#include "tessaryn/foundation/os/temporary_folders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

using testing::TemporaryFolder;

// A home folder with a private and a shared candidate for the temporary folder.
struct Places {
  Places() {
    std::filesystem::create_directories(home / "private");
    std::filesystem::permissions(home / "private", std::filesystem::perms::owner_all);
    std::filesystem::create_directories(home / "shared");
    std::filesystem::permissions(home / "shared", std::filesystem::perms::all);
    std::filesystem::create_directory_symlink(home / "private", home / "link");
  }
  Environment with(Environment::Variables variables) const {
    variables.emplace("HOME", home.path().string());
    return Environment::fromVariables(std::move(variables));
  }
  TemporaryFolder home{"home"};
};

TEST(PrivateTemporaryDirectory, TakesTheFirstPrivateCandidate) {
  const Places places;
  const auto privateFolder = (places.home / "private").string();
  EXPECT_EQ(privateTemporaryDirectory(places.with({{"XDG_RUNTIME_DIR", privateFolder}, {"TMPDIR", "/tmp"}})),
            privateFolder);
  EXPECT_EQ(privateTemporaryDirectory(
                places.with({{"XDG_RUNTIME_DIR", (places.home / "shared").string()}, {"TMPDIR", privateFolder}})),
            privateFolder);
}

TEST(PrivateTemporaryDirectory, RefusesSharedAndLinkedFoldersAndFallsBack) {
  const Places places;
  const auto environment = places.with(
      {{"XDG_RUNTIME_DIR", (places.home / "link").string()}, {"TMPDIR", (places.home / "shared").string()}});
  const auto fallback = places.home / ".local/share/Tessaryn/temporary";
  EXPECT_EQ(privateTemporaryDirectory(environment), fallback);
  struct stat status{};
  ASSERT_EQ(::lstat(fallback.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
  ASSERT_EQ(::lstat((places.home / ".local/share/Tessaryn").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700u);
}

TEST(PrivateTemporaryDirectory, RefusesAFallbackThatIsNotPrivate) {
  const Places places;
  const auto fallback = places.home / ".local/share/Tessaryn/temporary";
  std::filesystem::create_directories(fallback);
  std::filesystem::permissions(fallback, std::filesystem::perms::all);
  EXPECT_THROW(privateTemporaryDirectory(places.with({})), TessarynError);
}

TEST(PrivateTemporaryFolder, IsNamedForItsPurposeAndRemovedWithItsContents) {
  const Places places;
  const auto environment = places.with({{"XDG_RUNTIME_DIR", (places.home / "private").string()}});
  std::filesystem::path path;
  {
    const PrivateTemporaryFolder folder("narrative", environment);
    path = folder.path();
    EXPECT_EQ(path.parent_path(), places.home / "private");
    const std::string name = path.filename();
    ASSERT_EQ(name.size(), std::string("tessaryn-narrative-").size() + 36);
    EXPECT_EQ(name.rfind("tessaryn-narrative-", 0), 0u);
    // A UUID in its upper-case text.
    EXPECT_EQ(Uuid::parse(name.substr(19)).value_or(Uuid()).text(), name.substr(19));
    testing::writeFixtureFile(folder / "response.json", "{}");
    std::filesystem::create_directory_symlink(places.home / "shared", folder / "link");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(std::filesystem::exists(places.home / "shared"));
}

}  // namespace
}  // namespace tessaryn
