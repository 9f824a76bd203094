#include "tessaryn/library/maintenance/cleanup/cleanup_digests.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <string>

#include "cleanup_fixture.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::readFixtureFile;
using testing::refusalOf;
using testing::writeFixtureFile;

constexpr const char* changed = "A reviewed file changed. Review cleanup again.";

struct Folder {
  testing::TemporaryFolder folder{"digests"};
  fs::path root = canonicalCleanupRoot(folder.path());

  CleanupStamp file(const std::string& name, const std::string& bytes) {
    writeFixtureFile(root / name, bytes);
    return CleanupStamp::take(root / name, root, CleanupItemType::regularFile);
  }
};

TEST(CleanupDigests, CompareWholeContentsAcrossChunks) {
  Folder folder;
  const std::string big(1'048'576 + 9, 'b');
  std::string other = big;
  other.back() = 'c';
  const auto a = folder.file("a", big);
  const auto b = folder.file("b", big);
  const auto c = folder.file("c", other);
  const auto prefix = folder.file("prefix", big.substr(0, 1'048'576));
  const auto empty1 = folder.file("e1", "");
  const auto empty2 = folder.file("e2", "");
  EXPECT_TRUE(cleanupSameContent(a, b, folder.root));
  EXPECT_FALSE(cleanupSameContent(a, c, folder.root));
  EXPECT_FALSE(cleanupSameContent(a, prefix, folder.root));
  EXPECT_TRUE(cleanupSameContent(empty1, empty2, folder.root));
  EXPECT_EQ(cleanupContentHash(a, folder.root), cleanupContentHash(b, folder.root));
  EXPECT_NE(cleanupContentHash(a, folder.root), cleanupContentHash(c, folder.root));
  EXPECT_EQ(cleanupContentHash(empty1, folder.root), cleanupContentHash(empty2, folder.root));
}

TEST(CleanupDigests, RefuseAFileTouchedSinceItsStamp) {
  Folder folder;
  const auto stamp = folder.file("a", "twelve bytes");
  fs::permissions(folder.root / "a", fs::perms::owner_read);
  EXPECT_EQ(refusalOf([&] { cleanupContentHash(stamp, folder.root); }), changed);
  const auto again = folder.file("b", "twelve bytes");
  writeFixtureFile(folder.root / "b", "twelve BYTES");
  EXPECT_EQ(refusalOf([&] { cleanupContentHash(again, folder.root); }), changed);
}

TEST(CleanupDigests, SharingLeavesOneFileUnderBothNames) {
  Folder folder;
  const auto primary = folder.file("chat/a.source", "same");
  const auto duplicate = folder.file("chat/b.source", "same");
  shareDuplicate(duplicate, primary, folder.root);
  EXPECT_EQ(fs::hard_link_count(folder.root / "chat/a.source"), 2U);
  EXPECT_TRUE(fs::equivalent(folder.root / "chat/a.source", folder.root / "chat/b.source"));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.root / "chat"), fs::directory_iterator()), 2);

  const auto third = folder.file("chat/c.source", "diff");
  const auto shared = CleanupStamp::take(folder.root / "chat/a.source", folder.root, CleanupItemType::regularFile);
  EXPECT_EQ(refusalOf([&] { shareDuplicate(third, shared, folder.root); }),
            "Files are no longer identical. Nothing was shared.");
  EXPECT_EQ(readFixtureFile(folder.root / "chat/c.source"), "diff");
}

TEST(CleanupDigests, AFrameFolderMustHoldOnlyItsFrames) {
  Folder folder;
  const fs::path source = folder.root / "chat/0F9D6E36-1C1A-4C55-9F6B-7D7A4A0C5B11.source";
  writeFixtureFile(source, std::string(3000, 'x'));
  ASSERT_TRUE(RawSourceArchive::compress(source));
  // A frame folder holds the archive's frames one to a file.
  const fs::path frames = RawSourceArchive::framesLocation(source);
  fs::create_directories(frames);
  RawSourceArchive::forEachFrame(
      RawSourceArchive::archiveLocation(source), [&](std::uint32_t index, std::string_view frame) {
        writeFixtureFile(frames / (std::string(index < 10 ? "000" : "00") + std::to_string(index) + ".frame"),
                         std::string(frame));
      });
  RawSourceArchive::writeFrameCount(1, frames);
  const auto stamp = CleanupStamp::take(frames, folder.root, CleanupItemType::directory);
  const auto digest = cleanupFramesHash(stamp, folder.root);
  EXPECT_EQ(digest.stamps.size(), 2U);

  writeFixtureFile(frames / ".hidden", "");
  const auto touched = CleanupStamp::take(frames, folder.root, CleanupItemType::directory);
  EXPECT_EQ(refusalOf([&] { cleanupFramesHash(touched, folder.root); }),
            "A shared revision contains unexpected files.");
}

}  // namespace
}  // namespace tessaryn
