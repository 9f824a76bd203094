#include "tessaryn/foundation/os/folder_walk.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/disk/failing_disk.hpp"
#include "support/temporary_folder.hpp"

namespace tessaryn {
namespace {

using testing::TemporaryFolder;

struct Seen {
  std::string relativePath;
  FileType type;
  bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& seen, std::ostream* stream) {
  *stream << seen.relativePath << ":" << static_cast<int>(seen.type);
}

std::vector<Seen> walk(const std::filesystem::path& root,
                       const std::function<WalkAction(const WalkEntry&)>& decide = nullptr) {
  std::vector<Seen> seen;
  walkFolderTree(root, [&](const WalkEntry& entry) {
    seen.push_back({entry.relativePath.string(), entry.type});
    EXPECT_EQ(entry.path, root / entry.relativePath);
    return decide ? decide(entry) : WalkAction::proceed;
  });
  return seen;
}

// A tree with links that lead out of it, to a folder and to a file.
struct Tree {
  Tree() {
    testing::writeFixtureFile(outside / "secret", "outside");
    testing::writeFixtureFile(root / "b.json", "{}");
    testing::writeFixtureFile(root / "a/inner.txt", "inner");
    std::filesystem::create_directories(root / "a/empty");
    std::filesystem::create_directory_symlink(outside.path(), root / "c-folder-link");
    std::filesystem::create_symlink(outside / "secret", root / "d-file-link");
  }
  TemporaryFolder outside{"outside"};
  TemporaryFolder root{"root"};
};

TEST(WalkFolderTree, ReportsLinksWithoutFollowingThem) {
  const Tree tree;
  const std::vector<Seen> expected = {
      {"a", FileType::directory},    {"a/empty", FileType::directory},          {"a/inner.txt", FileType::regular},
      {"b.json", FileType::regular}, {"c-folder-link", FileType::symbolicLink}, {"d-file-link", FileType::symbolicLink},
  };
  EXPECT_EQ(walk(tree.root.path()), expected);
}

TEST(WalkFolderTree, ReportsSizesAndLinkCounts) {
  const Tree tree;
  std::filesystem::create_hard_link(tree.root / "b.json", tree.root / "e-second-name");
  int named = 0;
  walkFolderTree(tree.root.path(), [&named](const WalkEntry& entry) {
    if (entry.relativePath == "a/inner.txt") {
      ++named;
      EXPECT_EQ(entry.size, 5u);
      EXPECT_EQ(entry.linkCount, 1u);
    }
    if (entry.relativePath == "b.json") {
      ++named;
      EXPECT_EQ(entry.linkCount, 2u);
    }
    struct stat status{};
    EXPECT_EQ(::lstat(entry.path.c_str(), &status), 0);
    EXPECT_EQ(entry.device, status.st_dev);
    EXPECT_EQ(entry.inode, status.st_ino);
    EXPECT_EQ(entry.allocatedBytes, static_cast<std::uint64_t>(status.st_blocks) * 512);
    return WalkAction::proceed;
  });
  EXPECT_EQ(named, 2);
}

TEST(WalkFolderTree, SkipsAFolderOrStopsWhenAsked) {
  const Tree tree;
  const auto skipped = walk(tree.root.path(), [](const WalkEntry& entry) {
    return entry.relativePath == "a" ? WalkAction::skipChildren : WalkAction::proceed;
  });
  EXPECT_EQ(skipped.size(), 4u);
  EXPECT_EQ(skipped[1].relativePath, "b.json");

  const auto stopped = walk(tree.root.path(), [](const WalkEntry& entry) {
    return entry.relativePath == "a/empty" ? WalkAction::stop : WalkAction::proceed;
  });
  EXPECT_EQ(stopped.size(), 2u);
}

TEST(WalkFolderTree, RefusesARootThatIsALink) {
  const Tree tree;
  EXPECT_THROW(walk(tree.root / "c-folder-link"), std::filesystem::filesystem_error);
}

// An entry whose properties the disk cannot read ends the walk, unless its handler takes it; then
// only that entry is left out (a folder with all it holds).
TEST(WalkFolderTree, HandsAnEntryWhosePropertiesCannotBeReadToItsHandler) {
  const Tree tree;
  testing::FailingDisk disk(tree.root.path());
  const struct Case {
    std::string unreadable;
    std::vector<std::string> visited;
  } cases[] = {
      {"a/inner.txt", {"a", "a/empty", "b.json", "c-folder-link", "d-file-link"}},
      {"a", {"b.json", "c-folder-link", "d-file-link"}},
  };
  for (const Case& test : cases) {
    disk.makeUnreadable(tree.root / test.unreadable, EIO);
    EXPECT_THROW(walk(tree.root.path()), std::filesystem::filesystem_error) << test.unreadable;

    std::vector<std::string> visited;
    std::vector<std::filesystem::path> unreadable;
    walkFolderTree(
        tree.root.path(),
        [&](const WalkEntry& entry) {
          visited.push_back(entry.relativePath.string());
          return WalkAction::proceed;
        },
        {},
        [&](const std::filesystem::path& entry, const std::error_code& error) {
          unreadable.push_back(entry);
          EXPECT_EQ(error.value(), EIO);
        });
    EXPECT_EQ(visited, test.visited);
    EXPECT_EQ(unreadable, std::vector<std::filesystem::path>{tree.root / test.unreadable});
    disk.disarm();
  }
}

}  // namespace
}  // namespace tessaryn
