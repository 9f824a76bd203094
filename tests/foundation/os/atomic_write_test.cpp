#include "tessaryn/foundation/os/atomic_write.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "support/file_size_limit.hpp"
#include "support/temporary_folder.hpp"

namespace tessaryn {
namespace {

using testing::TemporaryFolder;

std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

mode_t modeOf(const std::filesystem::path& path) {
  struct stat status{};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0);
  return status.st_mode & 07777;
}

// Sets the umask for the life of the object.
class Umask {
 public:
  explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
  ~Umask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

TEST(WriteFileAtomically, ReplacesTheFileWithItsFinalMode) {
  const TemporaryFolder temporary;
  const auto path = temporary / "state.json";
  testing::writeFixtureFile(path, "old");
  const Umask mask(077);
  writeFileAtomically(path, "new content");
  EXPECT_EQ(testing::readFixtureFile(path), "new content");
  EXPECT_EQ(modeOf(path), 0600u);

  writeFileAtomically(path, "shared", {.mode = 0644, .sync = false});
  EXPECT_EQ(modeOf(path), 0644u);
  writeFileAtomically(path, "default", {.mode = std::nullopt});
  EXPECT_EQ(modeOf(path), 0600u);  // 0666 less the umask of 077
  EXPECT_EQ(namesIn(temporary.path()), std::set<std::string>{"state.json"});
}

TEST(WriteFileAtomically, ReplacesALinkWithoutFollowingIt) {
  const TemporaryFolder temporary;
  testing::writeFixtureFile(temporary / "target", "kept");
  std::filesystem::create_symlink(temporary / "target", temporary / "link");
  writeFileAtomically(temporary / "link", "written");
  EXPECT_FALSE(std::filesystem::is_symlink(temporary / "link"));
  EXPECT_EQ(testing::readFixtureFile(temporary / "link"), "written");
  EXPECT_EQ(testing::readFixtureFile(temporary / "target"), "kept");
}

TEST(WriteFileAtomically, LeavesTheOldFileWholeWhenTheWriteFails) {
  const TemporaryFolder temporary;
  const auto path = temporary / "config.json";
  testing::writeFixtureFile(path, "old settings");
  try {
    const testing::FileSizeLimit limit(1024);
    writeFileAtomically(path, std::string(4096, 'x'));
    FAIL() << "the write went past the file size limit";
  } catch (const std::filesystem::filesystem_error& error) {
    EXPECT_EQ(error.code(), std::errc::file_too_large);
  }
  EXPECT_EQ(testing::readFixtureFile(path), "old settings");
  EXPECT_EQ(namesIn(temporary.path()), std::set<std::string>{"config.json"});
}

TEST(WriteFileAtomically, RemovesTheTemporaryFileWhenTheRenameFails) {
  const TemporaryFolder temporary;
  const auto folderInTheWay = temporary / "notes.json";
  testing::writeFixtureFile(folderInTheWay / "inside", "kept");
  EXPECT_THROW(writeFileAtomically(folderInTheWay, "bytes"), std::filesystem::filesystem_error);
  EXPECT_EQ(namesIn(temporary.path()), std::set<std::string>{"notes.json"});
  EXPECT_EQ(testing::readFixtureFile(folderInTheWay / "inside"), "kept");
}

TEST(WriteFileAtomically, HandlesTheLongestFileName) {
  const TemporaryFolder temporary;
  const auto path = temporary / std::string(255, 'n');
  writeFileAtomically(path, "fits");
  EXPECT_EQ(testing::readFixtureFile(path), "fits");
}

TEST(WriteFileAtomically, AKilledWriteLeavesATemporaryOfItsOwnShape) {
  const TemporaryFolder temporary;
  ASSERT_TRUE(
      testing::killedInMidWrite(16, [&] { writeFileAtomically(temporary / "note.md", std::string(4096, 'x')); }));
  const auto left = namesIn(temporary.path());
  ASSERT_EQ(left.size(), 1U);
  EXPECT_TRUE(isAtomicWriteTemporaryName(*left.begin())) << *left.begin();

  const std::string id = "0f8e4c2a-1b3d-4e5f-8a9b-0c1d2e3f4a5b";
  for (const std::string& name : std::vector<std::string>{".note.md." + id + ".tmp", ".n." + id + ".tmp"})
    EXPECT_TRUE(isAtomicWriteTemporaryName(name)) << name;
  for (const std::string& name :
       std::vector<std::string>{"note.md." + id + ".tmp", ".." + id + ".tmp", "." + id + ".tmp",
                                ".note.md.0F8E4C2A-1B3D-4E5F-8A9B-0C1D2E3F4A5B.tmp", ".note.md." + id + ".tmp~",
                                ".note.md." + id + ".temp", ".note.md-" + id + ".tmp", ".note.md.not-a-uuid.tmp"})
    EXPECT_FALSE(isAtomicWriteTemporaryName(name)) << name;
}

TEST(WriteNewFileAtomically, NeverReplacesWhatIsThereAndAKilledWriteLeavesNoPartOfTheFile) {
  const TemporaryFolder temporary;
  writeNewFileAtomically(temporary / "kept.source", "first");
  try {
    writeNewFileAtomically(temporary / "kept.source", "second");
    ADD_FAILURE() << "a taken name was replaced";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::file_exists);
  }
  EXPECT_EQ(testing::readFixtureFile(temporary / "kept.source"), "first");
  EXPECT_EQ(namesIn(temporary.path()), std::set<std::string>{"kept.source"});

  ASSERT_TRUE(
      testing::killedInMidWrite(16, [&] { writeNewFileAtomically(temporary / "cut.source", std::string(4096, 'x')); }));
  const auto left = namesIn(temporary.path());
  EXPECT_FALSE(left.contains("cut.source"));
  ASSERT_EQ(left.size(), 2U);
  EXPECT_TRUE(std::ranges::any_of(left, isAtomicWriteTemporaryName));
}

}  // namespace
}  // namespace tessaryn
