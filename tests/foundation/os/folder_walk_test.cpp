#include "tessaryn/foundation/os/folder_walk.hpp"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/disk/failing_disk.hpp"
#include "support/nested_folders.hpp"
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

// Desktop sessions often allow 20,000 descriptors, enough for a walk to hold one per level of a very
// deep tree: by default it stops at its limit, and below that its memory grows with the depth alone.
TEST(WalkFolderTree, NineteenThousandNestedFoldersAreCutAtTheLimitInMemoryOfTheirDepth) {
  constexpr std::size_t depth = 19'000;
  const testing::RaisedDescriptorLimit descriptors(depth + 200);
  if (!descriptors.isRaised()) GTEST_SKIP() << "the descriptor limit is too low";
  {
    const TemporaryFolder root("deep");
    const testing::NestedFolders chain(root.path(), depth);
    ASSERT_TRUE(chain.isWhole());

    std::size_t visited = 0;
    const auto count = [&](const WalkEntry&) {
      ++visited;
      return WalkAction::proceed;
    };
    EXPECT_EQ(walkFolderTree(root.path(), count).foldersTooDeep, 1U);
    EXPECT_EQ(visited, FolderWalkLimits{}.maximumDepth);

    // Each entry's own path costs its depth, and is freed again; what the walk holds beside it must
    // not grow faster than the depth. The heap's bytes in use, not the resident memory, which keeps
    // what was freed (and under AddressSanitizer, whose allocator the count does not see, stays 0).
    constexpr std::size_t measured = 4'000;
    visited = 0;
    const auto heapInUse = [] { return static_cast<std::int64_t>(::mallinfo2().uordblks); };
    const std::int64_t before = heapInUse();
    std::int64_t deepest = before;
    const auto measure = [&](const WalkEntry&) {
      if (++visited == measured) deepest = heapInUse();
      return WalkAction::proceed;
    };
    EXPECT_EQ(walkFolderTree(root.path(), measure, {}, {}, {.maximumDepth = measured}).foldersTooDeep, 1U);
    EXPECT_EQ(visited, measured);
    EXPECT_LT(deepest - before, std::int64_t{32} << 20) << "bytes held at the deepest level";
  }
}

TEST(WalkFolderTree, AFolderAtTheLastLevelIsVisitedButNotEntered) {
  const Tree tree;
  testing::writeFixtureFile(tree.root / "a/empty/deeper/file", "x");
  std::vector<std::string> visited;
  const auto counts = walkFolderTree(tree.root.path(),
                                     [&](const WalkEntry& entry) {
                                       visited.push_back(entry.relativePath.string());
                                       return WalkAction::proceed;
                                     },
                                     {}, {}, {.maximumDepth = 2});
  EXPECT_EQ(visited,
            (std::vector<std::string>{"a", "a/empty", "a/inner.txt", "b.json", "c-folder-link", "d-file-link"}));
  EXPECT_EQ(counts.foldersTooDeep, 1U);
}

}  // namespace
}  // namespace tessaryn
