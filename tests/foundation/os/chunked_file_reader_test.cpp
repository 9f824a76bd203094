#include "tessaryn/foundation/os/chunked_file_reader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temporary_folder.hpp"

namespace tessaryn {
namespace {

using testing::TemporaryFolder;

std::filesystem::path fileWith(const TemporaryFolder& folder, const std::string& bytes) {
  const auto path = folder.path() / "file";
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string readAll(ChunkedFileReader& reader, std::size_t& chunks) {
  std::string whole;
  for (auto chunk = reader.next(); !chunk.empty(); chunk = reader.next()) {
    whole += chunk;
    ++chunks;
  }
  return whole;
}

TEST(ChunkedFileReader, ReadsTheWholeFileInChunksWhateverItsExpectedSize) {
  const TemporaryFolder folder;
  const std::string bytes(10'000, 'x');
  const auto path = fileWith(folder, bytes);
  struct Case {
    std::int64_t expected;
    std::size_t chunk;
    std::size_t chunks;
  };
  // A file larger than it was expected to be is still read whole, in smaller pieces.
  for (const auto& [expected, chunk, chunks] : {Case{10'000, 4096, 3}, Case{10'000, 1 << 20, 1}, Case{99, 4096, 100}}) {
    ChunkedFileReader reader(path, expected, chunk);
    std::size_t counted = 0;
    EXPECT_EQ(readAll(reader, counted), bytes);
    EXPECT_EQ(counted, chunks) << expected << " " << chunk;
    reader.close();
  }
}

TEST(ChunkedFileReader, GivesNothingForAnEmptyFileAndRefusesALink) {
  const TemporaryFolder folder;
  const auto path = fileWith(folder, "");
  ChunkedFileReader empty(path, 0, 4096);
  EXPECT_TRUE(empty.next().empty());
  std::filesystem::create_symlink(path, folder.path() / "link");
  EXPECT_THROW(ChunkedFileReader(folder.path() / "link", 0, 4096), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace tessaryn
