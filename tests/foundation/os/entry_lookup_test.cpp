#include "tessaryn/foundation/os/entry_lookup.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "support/disk/failing_disk.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"

namespace tessaryn {
namespace {

using testing::TemporaryFolder;

// A missing name, and a name below a plain file, are both absent; a dangling link is an entry.
TEST(EntryLookupTest, TellsAbsentEntriesFromPresentOnes) {
  TemporaryFolder folder;
  testing::writeFixtureFile(folder / "file", "bytes");
  std::filesystem::create_symlink(folder / "gone", folder / "dangling");

  EXPECT_FALSE(lstatIfPresent(folder / "missing"));
  EXPECT_FALSE(lstatIfPresent(folder / "missing" / "below"));
  EXPECT_FALSE(lstatIfPresent(folder / "file" / "below"));

  const auto file = lstatIfPresent(folder / "file");
  EXPECT_TRUE(S_ISREG(testing::present(file).st_mode));
  EXPECT_EQ(testing::present(file).st_size, 5);
  EXPECT_TRUE(S_ISLNK(testing::present(lstatIfPresent(folder / "dangling")).st_mode));
  EXPECT_TRUE(entryIsPresent(folder / "dangling"));
  EXPECT_FALSE(entryIsPresent(folder / "missing"));
}

// Any other failure is no answer about the entry and reaches the caller with its own code.
TEST(EntryLookupTest, AFailedLookupThrowsTheFileSystemsError) {
  TemporaryFolder folder;
  testing::writeFixtureFile(folder / "file", "bytes");
  for (const int error : {EIO, EACCES, ELOOP}) {
    SCOPED_TRACE(::testing::Message() << "errno " << error);
    testing::FailingDisk disk(folder.path());
    disk.makeUnreadable(folder / "file", error);
    try {
      entryIsPresent(folder / "file");
      ADD_FAILURE() << "no error";
    } catch (const std::filesystem::filesystem_error& thrown) {
      EXPECT_EQ(thrown.code(), std::error_code(error, std::generic_category()));
      EXPECT_EQ(thrown.path1(), folder / "file");
    }
  }
}

}  // namespace
}  // namespace tessaryn
