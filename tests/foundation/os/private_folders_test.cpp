#include "tessaryn/foundation/os/private_folders.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "support/temporary_folder.hpp"

namespace tessaryn {
namespace {

using testing::TemporaryFolder;

mode_t modeOf(const std::filesystem::path& path) {
  struct stat status{};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST(CreatePrivateFolders, CreatesMissingFoldersPrivateAndKeepsTheOthers) {
  const TemporaryFolder temporary;
  std::filesystem::create_directories(temporary / "existing");
  std::filesystem::permissions(temporary / "existing", std::filesystem::perms::all);
  const mode_t previous = ::umask(0777);
  createPrivateFolders(temporary / "existing/new/newer/");
  ::umask(previous);
  EXPECT_EQ(modeOf(temporary / "existing"), 0777u);
  EXPECT_EQ(modeOf(temporary / "existing/new"), 0700u);
  EXPECT_EQ(modeOf(temporary / "existing/new/newer"), 0700u);
  createPrivateFolders(temporary / "existing/new/newer");

  testing::writeFixtureFile(temporary / "file", "");
  EXPECT_THROW(createPrivateFolders(temporary / "file/below"), std::filesystem::filesystem_error);
  EXPECT_THROW(createPrivateFolders(temporary / "file"), std::filesystem::filesystem_error);
}

TEST(CreatePrivateFolder, ClaimsANewName) {
  const TemporaryFolder temporary;
  createPrivateFolder(temporary / "storage-cleanup.lock");
  EXPECT_EQ(modeOf(temporary / "storage-cleanup.lock"), 0700u);
  EXPECT_TRUE(isPrivateFolder(temporary / "storage-cleanup.lock"));
  try {
    createPrivateFolder(temporary / "storage-cleanup.lock");
    FAIL() << "a second claim succeeded";
  } catch (const std::filesystem::filesystem_error& error) {
    EXPECT_EQ(error.code(), std::errc::file_exists);
  }
}

TEST(IsPrivateFolder, WantsAFolderOfOursClosedToOthers) {
  const TemporaryFolder temporary;
  std::filesystem::create_directories(temporary / "open");
  std::filesystem::permissions(temporary / "open",
                               std::filesystem::perms::owner_all | std::filesystem::perms::group_read);
  std::filesystem::create_directory_symlink(temporary.path(), temporary / "link");
  testing::writeFixtureFile(temporary / "file", "");
  EXPECT_TRUE(isPrivateFolder(temporary.path()));
  EXPECT_FALSE(isPrivateFolder(temporary / "open"));
  EXPECT_FALSE(isPrivateFolder(temporary / "link"));
  EXPECT_FALSE(isPrivateFolder(temporary / "file"));
  EXPECT_FALSE(isPrivateFolder(temporary / "missing"));
}

}  // namespace
}  // namespace tessaryn
