#include "tessaryn/library/maintenance/cleanup_stamp.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::writeFixtureFile;

constexpr const char* outside = "Cleanup path is outside its allowed folder.";
constexpr const char* symlinks = "Cleanup does not follow symlinks.";
constexpr const char* wrongType = "Cleanup file is unavailable or has an unsupported type.";

std::string refusalOf(const fs::path& item, const fs::path& root, CleanupItemType type,
                      ComponentCheck check = ComponentCheck::everyComponent) {
  try {
    CleanupStamp::take(item, root, type, check);
  } catch (const TessarynError& error) {
    return error.message();
  }
  return "taken";
}

struct Library {
  testing::TemporaryFolder folder{"library"};
  fs::path root = canonicalCleanupRoot(folder.path() / "store");

  Library() {
    writeFixtureFile(root / "chats/a/1.source", "first");
    fs::create_directories(root / "cache");
    writeFixtureFile(folder / "store-sibling/x", "outside");
    fs::create_directory_symlink(root / "chats", root / "linked");
  }
};

TEST(CleanupStamp, RecordsTheFileAsItStands) {
  Library library;
  const fs::path file = library.root / "chats/a/1.source";
  const auto stamp = CleanupStamp::take(library.root / "chats//a/1.source", library.root, CleanupItemType::regularFile);
  struct stat status{};
  ASSERT_EQ(::lstat(file.c_str(), &status), 0);
  EXPECT_EQ(stamp.path, file.string());
  EXPECT_EQ(stamp.device, status.st_dev);
  EXPECT_EQ(stamp.inode, status.st_ino);
  EXPECT_EQ(stamp.bytes, 5);
  EXPECT_EQ(stamp.permissions, static_cast<int>(status.st_mode & 07777));
  EXPECT_EQ(stamp.links, 1);
  EXPECT_EQ(stamp.allocated, status.st_blocks * 512);
  EXPECT_FALSE(stamp.directory);
  EXPECT_EQ(rootRelativePath(stamp, library.root), "chats/a/1.source");
  EXPECT_TRUE(CleanupStamp::take(library.root / "cache", library.root, CleanupItemType::directory).directory);
}

TEST(CleanupStamp, RefusesEveryPathThatLeavesTheRootOrIsNotPlain) {
  Library library;
  const fs::path& root = library.root;
  const struct {
    fs::path item;
    CleanupItemType type;
    ComponentCheck check;
    const char* message;
  } cases[] = {
      {root, CleanupItemType::directory, ComponentCheck::everyComponent, outside},
      {root / "../store-sibling/x", CleanupItemType::regularFile, ComponentCheck::everyComponent, outside},
      {root.string() + "-sibling/x", CleanupItemType::regularFile, ComponentCheck::everyComponent, outside},
      {root / "chats/./a/1.source", CleanupItemType::regularFile, ComponentCheck::everyComponent, outside},
      {root / "chats/a/../a/1.source", CleanupItemType::regularFile, ComponentCheck::everyComponent, outside},
      {"chats/a/1.source", CleanupItemType::regularFile, ComponentCheck::everyComponent, outside},
      {root / "linked/a/1.source", CleanupItemType::regularFile, ComponentCheck::everyComponent, symlinks},
      {root / "linked", CleanupItemType::directory, ComponentCheck::everyComponent, symlinks},
      {root / "linked", CleanupItemType::directory, ComponentCheck::itemOnly, wrongType},
      {root / "chats/a/1.source", CleanupItemType::directory, ComponentCheck::everyComponent, wrongType},
      {root / "cache", CleanupItemType::regularFile, ComponentCheck::everyComponent, wrongType},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.item.string());
    EXPECT_EQ(refusalOf(item.item, root, item.type, item.check), item.message);
  }
  EXPECT_THROW(CleanupStamp::take(root / "chats/missing", root, CleanupItemType::regularFile), fs::filesystem_error);
}

TEST(CleanupStamp, SharingStorageIsNoChangeButARewriteIs) {
  Library library;
  const fs::path file = library.root / "chats/a/1.source";
  const auto before = CleanupStamp::take(file, library.root, CleanupItemType::regularFile);
  fs::create_hard_link(file, library.root / "chats/a/2.source");
  const auto linked = CleanupStamp::take(file, library.root, CleanupItemType::regularFile);
  EXPECT_NE(before, linked);
  EXPECT_TRUE(before.isSameFile(linked));

  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(3));
  const auto rewritten = CleanupStamp::take(file, library.root, CleanupItemType::regularFile);
  EXPECT_EQ(rewritten.bytes, before.bytes);
  EXPECT_FALSE(before.isSameFile(rewritten));
}

TEST(CleanupStamp, GroupsByPhysicalFileAndByPossibleCopy) {
  CleanupStamp first;
  first.path = "/r/a";
  first.device = 5;
  first.inode = 42;
  first.bytes = 900;
  first.permissions = 420;
  CleanupStamp second = first;
  second.path = "/r/b";
  CleanupStamp third = first;
  third.path = "/r/c";
  third.inode = 43;
  EXPECT_EQ(first.inodeKey(), "5:42");
  EXPECT_EQ(first.sizeKey(), "5:900:420");

  const auto byInode = groupedByInode({first, third, second});
  ASSERT_EQ(byInode.size(), 2U);
  EXPECT_EQ(byInode.at("5:42"), (std::vector<CleanupStamp>{first, second}));
  const auto bySize = groupedBySizeKey({third, first, second});
  EXPECT_EQ(bySize.at("5:900:420"), (std::vector<CleanupStamp>{third, first, second}));
}

TEST(CleanupStamp, CanonicalRootResolvesLinksAndDots) {
  Library library;
  const fs::path link = library.folder / "store-link";
  fs::create_directory_symlink(library.root, link);
  EXPECT_EQ(canonicalCleanupRoot(link / "chats/.."), library.root);
}

}  // namespace
}  // namespace tessaryn
