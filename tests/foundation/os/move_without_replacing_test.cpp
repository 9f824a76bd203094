#include "tessaryn/foundation/os/move_without_replacing.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "support/temporary_folder.hpp"

namespace tessaryn {
namespace {

using testing::TemporaryFolder;
using Move = void (*)(const std::filesystem::path&, const std::filesystem::path&);

// The atomic move and its fallback must behave alike.
class MoveWithoutReplacing : public ::testing::TestWithParam<Move> {};

std::error_code errorOfMoving(Move move, const std::filesystem::path& from, const std::filesystem::path& to) {
  try {
    move(from, to);
  } catch (const std::filesystem::filesystem_error& error) {
    return error.code();
  }
  return {};
}

TEST_P(MoveWithoutReplacing, MovesFilesFoldersAndLinksToAFreeName) {
  const TemporaryFolder temporary;
  testing::writeFixtureFile(temporary / "file", "bytes");
  testing::writeFixtureFile(temporary / "folder/inside", "inner");
  std::filesystem::create_symlink(temporary / "file-moved", temporary / "link");

  GetParam()(temporary / "file", temporary / "file-moved");
  GetParam()(temporary / "folder", temporary / "folder-moved");
  GetParam()(temporary / "link", temporary / "link-moved");

  EXPECT_FALSE(std::filesystem::exists(temporary / "file"));
  EXPECT_EQ(testing::readFixtureFile(temporary / "file-moved"), "bytes");
  EXPECT_EQ(testing::readFixtureFile(temporary / "folder-moved/inside"), "inner");
  EXPECT_TRUE(std::filesystem::is_symlink(temporary / "link-moved"));
  EXPECT_EQ(std::filesystem::hard_link_count(temporary / "file-moved"), 1u);
}

TEST_P(MoveWithoutReplacing, LeavesBothInPlaceWhenTheNameIsTaken) {
  const TemporaryFolder temporary;
  testing::writeFixtureFile(temporary / "new", "new");
  testing::writeFixtureFile(temporary / "old", "old");
  std::filesystem::create_directories(temporary / "source/folder");
  std::filesystem::create_directories(temporary / "empty");
  std::filesystem::create_symlink(temporary / "nowhere", temporary / "dangling");

  EXPECT_EQ(errorOfMoving(GetParam(), temporary / "new", temporary / "old"), std::errc::file_exists);
  EXPECT_EQ(errorOfMoving(GetParam(), temporary / "new", temporary / "dangling"), std::errc::file_exists);
  // rename(2) alone would replace an empty folder.
  EXPECT_EQ(errorOfMoving(GetParam(), temporary / "source", temporary / "empty"), std::errc::file_exists);

  EXPECT_EQ(testing::readFixtureFile(temporary / "new"), "new");
  EXPECT_EQ(testing::readFixtureFile(temporary / "old"), "old");
  EXPECT_TRUE(std::filesystem::is_directory(temporary / "source/folder"));
  EXPECT_TRUE(std::filesystem::is_empty(temporary / "empty"));
  EXPECT_FALSE(std::filesystem::exists(temporary / "nowhere"));
}

INSTANTIATE_TEST_SUITE_P(AtomicAndFallback, MoveWithoutReplacing,
                         ::testing::Values(&moveWithoutReplacing, &moveWithoutReplacingPortably));

}  // namespace
}  // namespace tessaryn
