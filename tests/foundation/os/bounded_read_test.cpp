#include "tessaryn/foundation/os/bounded_read.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "support/temporary_folder.hpp"

namespace tessaryn {
namespace {

using Reason = FileReadRefused::Reason;
using testing::TemporaryFolder;

std::optional<Reason> refusalOf(const std::filesystem::path& path, std::size_t maximumBytes,
                                LinkPolicy links = LinkPolicy::follow) {
  try {
    readRegularFile(path, maximumBytes, links);
  } catch (const FileReadRefused& refused) {
    EXPECT_EQ(refused.path(), path);
    return refused.reason();
  }
  return std::nullopt;
}

TEST(ReadRegularFile, ReadsUpToTheLimitAndRefusesMore) {
  const TemporaryFolder temporary;
  testing::writeFixtureFile(temporary / "request", "12345");
  EXPECT_EQ(readRegularFile(temporary / "request", 5), "12345");
  EXPECT_EQ(refusalOf(temporary / "request", 4), Reason::tooLarge);
  testing::writeFixtureFile(temporary / "empty", "");
  EXPECT_EQ(readRegularFile(temporary / "empty", 0), "");
}

TEST(ReadRegularFile, StopsAtTheLimitWhenTheSizeIsNotKnownAhead) {
  // The kernel reports a size of zero for this file, so only the read itself can hold the limit.
  EXPECT_EQ(refusalOf("/proc/self/status", 64), Reason::tooLarge);
}

TEST(ReadRegularFile, RefusesWhatIsNotARegularFile) {
  const TemporaryFolder temporary;
  ASSERT_EQ(::mkfifo((temporary / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(temporary / "folder");
  // A FIFO without a writer would block an ordinary open.
  EXPECT_EQ(refusalOf(temporary / "fifo", 100), Reason::notRegularFile);
  EXPECT_EQ(refusalOf(temporary / "folder", 100), Reason::notRegularFile);
}

TEST(ReadRegularFile, FollowsALinkOnlyWhenAllowed) {
  const TemporaryFolder temporary;
  testing::writeFixtureFile(temporary / "target", "private");
  std::filesystem::create_symlink(temporary / "target", temporary / "link");
  EXPECT_EQ(readRegularFile(temporary / "link", 100), "private");
  EXPECT_EQ(refusalOf(temporary / "link", 100, LinkPolicy::refuse), Reason::symbolicLink);
}

TEST(ReadRegularFile, PassesOnTheErrorOfAMissingFile) {
  const TemporaryFolder temporary;
  try {
    readRegularFile(temporary / "missing", 100);
    FAIL();
  } catch (const std::filesystem::filesystem_error& error) {
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
  }
}

}  // namespace
}  // namespace tessaryn
