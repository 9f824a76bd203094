#include "tessaryn/library/maintenance/report/duplicate_detection.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using Category = TranscriptStorageCategory;
using testing::writeFixtureFile;

struct Files {
  testing::TemporaryFolder root{"duplicates"};
  std::vector<StorageFile> eligible;
  StorageWarnings warnings;

  StorageFile add(const std::string& relative, const std::string& bytes,
                  Category category = Category::sourceRevisions) {
    writeFixtureFile(root / relative, bytes);
    eligible.push_back(measureStorageFile(root / relative, relative, category));
    return eligible.back();
  }
  StorageFile link(const std::string& relative, const std::string& target) {
    fs::create_hard_link(root / target, root / relative);
    eligible.push_back(measureStorageFile(root / relative, relative, Category::sourceRevisions));
    return eligible.back();
  }
  DuplicateFindings find(const TranscriptStorageOptions& options, const std::set<StorageIdentity>& older = {},
                         const StorageProgress& progress = {}) {
    // Files measured before a hard link was added carry the old link count; measure all again.
    for (auto& file : eligible) file = measureStorageFile(file.path, file.relative, file.category);
    return findDuplicates(eligible, options, older, warnings, progress, {});
  }
};

const TranscriptStorageOptions sources{false, false, false, true, false};
const TranscriptStorageOptions snapshots{false, false, false, false, true};

TEST(DuplicateDetection, KeepsTheBestCopyAndCountsTheRest) {
  Files files;
  const std::string content(9000, 'a');
  const auto c = files.add("c", content);
  const auto b = files.add("b", content);
  files.add("a", content);
  files.link("a-link", "a");
  files.add("other", std::string(9000, 'z'));
  files.add("empty-1", "");
  files.add("empty-2", "");

  const auto found = files.find(sources);
  ASSERT_EQ(found.duplicates.size(), 1U);
  const auto& set = found.duplicates.front();
  // The two-link copy is kept; the link of it never counts as its duplicate.
  EXPECT_EQ(set.id, "a");
  EXPECT_EQ(set.files, 3);
  EXPECT_EQ(set.examples, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(set.potentialAllocatedBytes, b.allocated + c.allocated);
  EXPECT_EQ(found.groups, 1);
  EXPECT_EQ(found.surplusFiles, 2);
  EXPECT_EQ(found.allocatedBytes, set.potentialAllocatedBytes);
  EXPECT_TRUE(files.warnings.list().empty());
}

TEST(DuplicateDetection, AnOlderRevisionIsNeverKeptNorCounted) {
  Files files;
  const auto older = files.add("a", "same bytes");
  const auto current = files.add("b", "same bytes");
  const auto found = files.find(sources, {older.identity});
  ASSERT_EQ(found.duplicates.size(), 1U);
  EXPECT_EQ(found.duplicates.front().id, "b");
  EXPECT_EQ(found.duplicates.front().potentialAllocatedBytes, 0);
  EXPECT_EQ(found.surplusFiles, 1);
  (void)current;
}

TEST(DuplicateDetection, ComparesOnlyWithinTheChosenCategory) {
  Files files;
  files.add("source", "identical", Category::sourceRevisions);
  files.add("snapshot-1", "identical", Category::exportSnapshots);
  files.add("snapshot-2", "identical", Category::exportSnapshots);
  EXPECT_EQ(files.find(sources).groups, 0);
  const auto found = files.find(snapshots);
  EXPECT_EQ(found.groups, 1);
  EXPECT_EQ(found.duplicates.front().category, Category::exportSnapshots);
  EXPECT_EQ(files.find({}).groups, 0);
}

TEST(DuplicateDetection, LeavesOutAFileChangedAfterTheWalk) {
  Files files;
  files.add("a", "twelve bytes");
  files.add("b", "twelve bytes");
  files.add("c", "twelve bytes");
  std::vector<std::string> lines;
  const auto found = files.find(sources, {}, [&](const std::string& line) {
    lines.push_back(line);
    if (lines.size() == 1) writeFixtureFile(files.root / "a", "twelve BYTES");
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"Comparing archive files 1 of 3", "Comparing archive files 2 of 3",
                                             "Comparing archive files 3 of 3"}));
  EXPECT_EQ(files.warnings.list(),
            (std::vector<std::string>{"A duplicate candidate changed or could not be read. It was excluded."}));
  ASSERT_EQ(found.duplicates.size(), 1U);
  EXPECT_EQ(found.duplicates.front().examples, (std::vector<std::string>{"b", "c"}));
}

TEST(DuplicateDetection, ListsTheFirstHundredSetsButCountsThemAll) {
  Files files;
  for (int index = 0; index < 150; ++index) {
    const std::string content(static_cast<std::size_t>(index + 1), static_cast<char>('a' + index % 26));
    files.add("x" + std::to_string(index), content);
    files.add("y" + std::to_string(index), content);
  }
  const auto found = files.find(sources);
  EXPECT_EQ(found.duplicates.size(), 100U);
  EXPECT_EQ(found.groups, 150);
  EXPECT_EQ(found.surplusFiles, 150);
  EXPECT_TRUE(std::ranges::is_sorted(found.duplicates, std::greater<>(),
                                     [](const auto& set) { return set.potentialAllocatedBytes; }));
}

TEST(DuplicateDetection, ComparesLargeFilesChunkByChunk) {
  Files files;
  std::string content(3 * 1'048'576 + 17, 'q');
  files.add("a", content);
  files.add("b", content);
  content[2 * 1'048'576 + 5] = 'r';
  files.add("c", content);
  const auto found = files.find(sources);
  ASSERT_EQ(found.groups, 1);
  EXPECT_EQ(found.duplicates.front().examples, (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(sameStorageContent(files.eligible[0], files.eligible[2], {}));
}

}  // namespace
}  // namespace tessaryn
