#include "tessaryn/foundation/os/left_over_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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

LeftOver leftOverKind(std::string_view name) {
  if (name.ends_with(".left")) return LeftOver::file;
  if (name.ends_with(".built")) return LeftOver::folderOfFiles;
  return LeftOver::none;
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

  std::map<std::string, SweptFolder> swept;
  sweepSubfolders(folder, isChatFolder, leftOverKind,
                  [&](const SweptFolder& subfolder) { swept[subfolder.path.filename().string()] = subfolder; });

  EXPECT_FALSE(fs::exists(folder / "chat-1" / "a.left"));
  EXPECT_FALSE(fs::exists(folder / "chat-2" / "c.left"));
  for (const fs::path& kept :
       {folder / "own.left", folder / "chat-1" / "kept.txt", folder / "chat-1" / "deeper" / "b.left",
        folder / "other" / "d.left", folder / "chat-file", home / "elsewhere" / "e.left"}) {
    EXPECT_TRUE(fs::exists(kept)) << kept;
  }
  untouchable.expectKept();
  ASSERT_EQ(swept.size(), 2U);
  EXPECT_EQ(swept["chat-2"].path, folder / "chat-2");
  EXPECT_EQ(swept["chat-2"].removed, std::vector<std::string>{"c.left"});
  EXPECT_EQ(swept["chat-2"].remaining, std::vector<std::string>{});
  EXPECT_EQ(swept["chat-1"].removed, std::vector<std::string>{"a.left"});
  std::vector<std::string> remaining = swept["chat-1"].remaining;
  std::ranges::sort(remaining);
  EXPECT_EQ(remaining, (std::vector<std::string>{"deep.left", "deeper", "kept.txt", "linked.left"}));
  sweepSubfolders(home / "missing", isChatFolder, leftOverKind);  // passed over
}

// A left-over folder goes with its files only while it holds nothing but regular files: a folder,
// link or other entry in it shows it for something the sweep's caller never built.
TEST(LeftOverFilesTest, RemovesALeftOverFolderOnlyWhileItHoldsNothingButFiles) {
  TemporaryFolder home;
  const fs::path chat = home / "imports" / "chat-1";
  writeFixtureFile(chat / "whole.built" / "0000.frame", "frame");
  writeFixtureFile(chat / "whole.built" / "frame-count", "1");
  fs::create_directories(chat / "empty.built");
  writeFixtureFile(chat / "nested.built" / "0000.frame", "frame");
  writeFixtureFile(chat / "nested.built" / "inner" / "mine.txt", "the user's");
  writeFixtureFile(chat / "linking.built" / "0000.frame", "frame");
  fs::create_symlink(home / "elsewhere", chat / "linking.built" / "link");
  writeFixtureFile(home / "elsewhere" / "0000.frame", "outside");
  fs::create_directory_symlink(home / "elsewhere", chat / "linked.built");
  writeFixtureFile(chat / "file.built", "a file of a folder's name");

  std::vector<std::string> removed;
  sweepSubfolders(home / "imports", isChatFolder, leftOverKind,
                  [&](const SweptFolder& subfolder) { removed = subfolder.removed; });

  std::ranges::sort(removed);
  EXPECT_EQ(removed, (std::vector<std::string>{"empty.built", "whole.built"}));
  EXPECT_FALSE(fs::exists(chat / "whole.built"));
  for (const fs::path& kept :
       {chat / "nested.built" / "0000.frame", chat / "nested.built" / "inner" / "mine.txt",
        chat / "linking.built" / "0000.frame", home / "elsewhere" / "0000.frame", chat / "file.built"}) {
    EXPECT_TRUE(fs::exists(kept)) << kept;
  }
  EXPECT_TRUE(fs::is_symlink(chat / "linked.built"));
  EXPECT_TRUE(fs::is_symlink(chat / "linking.built" / "link"));
}

}  // namespace
}  // namespace tessaryn
