#include "tessaryn/foundation/os/left_over_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "support/temporary_folder.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;
using testing::writeFixtureFile;

bool isLeftOver(std::string_view name) { return name.ends_with(".left"); }
bool isChatFolder(std::string_view name) { return name.starts_with("chat-"); }

// What a sweep may never touch: a link of a left-over name, what it leads to, and a folder of one.
struct Untouchable {
  explicit Untouchable(const TemporaryFolder& home, const fs::path& folder)
      : outsideFile(home / "outside" / "private.left"),
        link(folder / "linked.left"),
        nestedFolder(folder / "deep.left") {
    writeFixtureFile(outsideFile, "outside");
    fs::create_symlink(outsideFile, link);
    fs::create_directories(nestedFolder);
  }
  void expectKept() const {
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(testing::readFixtureFile(outsideFile), "outside");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(nestedFolder)));
  }

  fs::path outsideFile;
  fs::path link;
  fs::path nestedFolder;
};

TEST(LeftOverFilesTest, RemovesOnlyTheRegularFilesOfLeftOverNames) {
  TemporaryFolder home;
  const fs::path folder = home / "folder";
  writeFixtureFile(folder / "a.left", "left over");
  writeFixtureFile(folder / "kept.txt", "kept");
  writeFixtureFile(folder / "sub" / "b.left", "below");
  const Untouchable untouchable(home, folder);
  fs::create_symlink(folder, home / "folder-link");

  removeLeftOverFiles(home / "folder-link", isLeftOver);

  EXPECT_FALSE(fs::exists(folder / "a.left"));
  EXPECT_TRUE(fs::exists(folder / "kept.txt"));
  EXPECT_TRUE(fs::exists(folder / "sub" / "b.left"));
  untouchable.expectKept();
  removeLeftOverFiles(home / "missing", isLeftOver);  // passed over
}

TEST(LeftOverFilesTest, SweepsTheSubfoldersOfAcceptedNamesAndEntersNoLink) {
  TemporaryFolder home;
  const fs::path folder = home / "imports";
  writeFixtureFile(folder / "own.left", "of the folder itself");
  writeFixtureFile(folder / "chat-1" / "a.left", "left over");
  writeFixtureFile(folder / "chat-1" / "kept.txt", "kept");
  writeFixtureFile(folder / "chat-1" / "deeper" / "b.left", "below");
  writeFixtureFile(folder / "chat-2" / "c.left", "left over");
  writeFixtureFile(folder / "other" / "d.left", "not a chat");
  writeFixtureFile(folder / "chat-file", "a file of a folder's name");
  writeFixtureFile(home / "elsewhere" / "e.left", "outside");
  fs::create_symlink(home / "elsewhere", folder / "chat-linked");
  const Untouchable untouchable(home, folder / "chat-1");

  removeLeftOverFilesInSubfolders(folder, isChatFolder, isLeftOver);

  EXPECT_FALSE(fs::exists(folder / "chat-1" / "a.left"));
  EXPECT_FALSE(fs::exists(folder / "chat-2" / "c.left"));
  for (const fs::path& kept :
       {folder / "own.left", folder / "chat-1" / "kept.txt", folder / "chat-1" / "deeper" / "b.left",
        folder / "other" / "d.left", folder / "chat-file", home / "elsewhere" / "e.left"}) {
    EXPECT_TRUE(fs::exists(kept)) << kept;
  }
  untouchable.expectKept();
  removeLeftOverFilesInSubfolders(home / "missing", isChatFolder, isLeftOver);  // passed over
}

}  // namespace
}  // namespace tessaryn
