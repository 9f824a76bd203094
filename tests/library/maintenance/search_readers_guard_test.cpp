#include "tessaryn/library/maintenance/search_readers_guard.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/maintenance/cleanup_stamp.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::writeFixtureFile;

constexpr const char* activeReader = "A local search or agent retrieval is active. Wait, then apply again.";

pid_t goneProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

std::string marker(pid_t pid) { return "{\"pid\":" + std::to_string(pid) + ",\"started\":1}"; }

std::string outcomeOf(const fs::path& root) {
  try {
    checkNoActiveReaders(root);
  } catch (const TessarynError& error) {
    return error.message();
  }
  return "passed";
}

struct Readers {
  testing::TemporaryFolder folder{"library"};
  fs::path root = canonicalCleanupRoot(folder.path());
  fs::path markers = root / "search-readers";
};

TEST(SearchReadersGuard, PassesWithoutReadersAndClearsTheDead) {
  Readers readers;
  EXPECT_EQ(outcomeOf(readers.root), "passed");
  EXPECT_FALSE(fs::exists(readers.markers));
  fs::create_directory(readers.markers);
  EXPECT_EQ(outcomeOf(readers.root), "passed");

  writeFixtureFile(readers.markers / "a.json", marker(goneProcess()));
  writeFixtureFile(readers.markers / ".hidden", marker(goneProcess()));
  EXPECT_EQ(outcomeOf(readers.root), "passed");
  EXPECT_TRUE(fs::is_empty(readers.markers));
}

TEST(SearchReadersGuard, StopsForALiveOrUnknownReader) {
  const std::string cases[] = {
      marker(::getpid()), "{\"pid\":0}",   "{\"pid\":-5}", "{\"pid\":4294967296}",
      "{\"pid\":\"12\"}", "{\"pid\":2.5}", "[1]",          "{}",
  };
  for (const auto& content : cases) {
    SCOPED_TRACE(content);
    Readers readers;
    writeFixtureFile(readers.markers / "reader.json", content);
    EXPECT_EQ(outcomeOf(readers.root), activeReader);
    EXPECT_TRUE(fs::exists(readers.markers / "reader.json"));
  }
}

TEST(SearchReadersGuard, RemovesStaleMarkersBeforeTheLiveOne) {
  Readers readers;
  // Listing order is the file system's, so the live marker is made the only one left after a pass.
  writeFixtureFile(readers.markers / "gone-1", marker(goneProcess()));
  writeFixtureFile(readers.markers / "gone-2", marker(goneProcess()));
  EXPECT_EQ(outcomeOf(readers.root), "passed");
  writeFixtureFile(readers.markers / "gone-3", marker(goneProcess()));
  writeFixtureFile(readers.markers / "live", marker(::getpid()));
  EXPECT_EQ(outcomeOf(readers.root), activeReader);
  EXPECT_TRUE(fs::exists(readers.markers / "live"));
}

TEST(SearchReadersGuard, NeverReadsThroughALinkOrIntoAFolder) {
  {
    Readers readers;
    fs::create_directories(readers.markers / "nested");
    EXPECT_EQ(outcomeOf(readers.root), "Cleanup file is unavailable or has an unsupported type.");
  }
  {
    Readers readers;
    writeFixtureFile(readers.folder / "real.json", marker(goneProcess()));
    fs::create_directories(readers.markers);
    fs::create_symlink(readers.folder / "real.json", readers.markers / "link.json");
    EXPECT_EQ(outcomeOf(readers.root), "Cleanup does not follow symlinks.");
    EXPECT_TRUE(fs::exists(readers.folder / "real.json"));
  }
  {
    Readers readers;
    writeFixtureFile(readers.markers / "broken.json", "{\"pid\":");
    EXPECT_THROW(checkNoActiveReaders(readers.root), std::exception);
  }
}

}  // namespace
}  // namespace tessaryn
