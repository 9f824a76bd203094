#include "tessaryn/foundation/os/exclusive_create.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "support/file_size_limit.hpp"
#include "support/temporary_folder.hpp"

namespace tessaryn {
namespace {

using testing::TemporaryFolder;

std::error_code errorOfWriting(const std::filesystem::path& path, const std::string& bytes) {
  try {
    writeNewFile(path, bytes);
  } catch (const std::filesystem::filesystem_error& error) {
    return error.code();
  }
  return {};
}

TEST(WriteNewFile, CreatesAPrivateFile) {
  const TemporaryFolder temporary;
  const auto path = temporary / "capture-owner.json";
  writeNewFile(path, R"({"pid":4711})");
  EXPECT_EQ(testing::readFixtureFile(path), R"({"pid":4711})");
  struct stat status{};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

TEST(WriteNewFile, NeverReplacesWhatIsThere) {
  const TemporaryFolder temporary;
  testing::writeFixtureFile(temporary / "result.json", "first");
  EXPECT_EQ(errorOfWriting(temporary / "result.json", "second"), std::errc::file_exists);
  EXPECT_EQ(testing::readFixtureFile(temporary / "result.json"), "first");
  // A dangling link would otherwise let the write create a file wherever it points.
  std::filesystem::create_symlink(temporary / "elsewhere", temporary / "link");
  EXPECT_EQ(errorOfWriting(temporary / "link", "bytes"), std::errc::file_exists);
  EXPECT_FALSE(std::filesystem::exists(temporary / "elsewhere"));
}

TEST(WriteNewFile, RemovesTheFileWhenTheWriteFails) {
  const TemporaryFolder temporary;
  {
    const testing::FileSizeLimit limit(1024);
    EXPECT_EQ(errorOfWriting(temporary / "marker", std::string(4096, 'x')), std::errc::file_too_large);
  }
  EXPECT_FALSE(std::filesystem::exists(temporary / "marker"));
}

}  // namespace
}  // namespace tessaryn
