#include "tessaryn/foundation/os/staged_entry.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/temporary_folder.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::readFixtureFile;
using testing::writeFixtureFile;

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

ino_t inodeOf(const fs::path& path) {
  struct stat status{};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST(StagedEntry, MovesTheEntryAsideUnderItsNameAndTidiesOnceItIsHandedOn) {
  const testing::TemporaryFolder folder;
  writeFixtureFile(folder / "note.md", "words");
  const ino_t inode = inodeOf(folder / "note.md");
  {
    StagedEntry staged(folder / "note.md");
    EXPECT_TRUE(fs::exists(folder / "note.md"));
    staged.stage();
    EXPECT_FALSE(fs::exists(folder / "note.md"));
    EXPECT_EQ(staged.path().filename(), "note.md");
    EXPECT_EQ(staged.path().parent_path().parent_path(), folder.path());
    EXPECT_EQ(staged.status().st_ino, inode);
    struct stat staging{};
    ASSERT_EQ(::lstat(staged.path().parent_path().c_str(), &staging), 0);
    EXPECT_EQ(staging.st_mode & 07777, 0700u);
    fs::rename(staged.path(), folder / "handed-on");
  }
  EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"handed-on"}));
}

TEST(StagedEntry, AnEntryNotHandedOnGoesBackUnlessItsNameWasTaken) {
  const testing::TemporaryFolder folder;
  writeFixtureFile(folder / "note.md", "words");
  {
    StagedEntry staged(folder / "note.md");
    staged.stage();
  }
  EXPECT_EQ(namesIn(folder.path()), (std::set<std::string>{"note.md"}));
  EXPECT_EQ(readFixtureFile(folder / "note.md"), "words");

  fs::path kept;
  {
    StagedEntry staged(folder / "note.md");
    staged.stage();
    writeFixtureFile(folder / "note.md", "someone else's");
    kept = staged.path();
  }
  EXPECT_EQ(readFixtureFile(folder / "note.md"), "someone else's");
  EXPECT_EQ(readFixtureFile(kept), "words");
}

TEST(StagedEntry, WhatStoodAtTheNameIsWhatMovesAndALinkIsNeverFollowed) {
  const testing::TemporaryFolder folder;
  writeFixtureFile(folder / "elsewhere/secret", "not ours");
  fs::create_symlink(folder / "elsewhere/secret", folder / "note.md");
  StagedEntry staged(folder / "note.md");
  staged.stage();
  EXPECT_TRUE(S_ISLNK(staged.status().st_mode));
  EXPECT_EQ(readFixtureFile(folder / "elsewhere/secret"), "not ours");

  EXPECT_THROW(StagedEntry(folder / "missing/note.md"), fs::filesystem_error);
  StagedEntry missing(folder / "gone.md");
  EXPECT_THROW(missing.stage(), fs::filesystem_error);
  // "elsewhere" and the staging folder that holds the link; the failed staging left nothing.
  EXPECT_EQ(namesIn(folder.path()).size(), 2U);
}

}  // namespace
}  // namespace tessaryn
