#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "cleanup_fixture.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"
#include "tessaryn/library/collection/archive_manifest.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_review.hpp"
#include "tessaryn/library/maintenance/report/transcript_storage_scan.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::CleanupFixture;
using testing::readFixtureFile;

// What `find -type f` over the folders adds up to: each physical file's blocks once.
std::pair<std::int64_t, std::int64_t> filesAndAllocatedBelow(const std::vector<fs::path>& folders) {
  std::set<std::pair<dev_t, ino_t>> seen;
  std::int64_t files = 0;
  std::int64_t allocated = 0;
  for (const auto& folder : folders) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      struct stat status{};
      ::lstat(entry.path().c_str(), &status);
      if (!S_ISREG(status.st_mode)) continue;
      ++files;
      if (seen.insert({status.st_dev, status.st_ino}).second) allocated += status.st_blocks * 512;
    }
  }
  return {files, allocated};
}

TEST(CleanupLibrary, EveryKindRunsOverAnUpdatedLibraryAndLosesNothingCurrent) {
  CleanupFixture library;
  library.writeSession("S1", 4, "first");
  library.writeSession("S2", 3, "second");
  library.writeSession("S3", 5, "third");
  ASSERT_EQ(library.collect().imported, 3);
  library.writeSession("S1", 5, "first");
  library.collect();
  library.writeSession("S1", 6, "first");
  library.collect();

  const auto rows = ArchiveManifest::load(library.store / "agent-imports/manifest.json").rows();
  ASSERT_EQ(rows.size(), 3U);
  const fs::path editedNote = rows[1].exportedLocation.value_or("");
  ASSERT_FALSE(editedNote.empty());
  testing::writeFixtureFile(editedNote, readFixtureFile(editedNote) + "\nMy own words.\n");
  const std::string edited = readFixtureFile(editedNote);

  for (const auto kind : allCleanupKinds) {
    SCOPED_TRACE(std::string(rawValue(kind)));
    const auto plan = reviewCleanup(library.config, kind, std::nullopt, library.context);
    const auto result = applyCleanup(plan, library.config, library.moveToTrash(), library.context);
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    EXPECT_EQ(result.completed, static_cast<std::int64_t>(plan.selections.size()));
    if (kind == TranscriptCleanupKind::olderSourceRevisions) {
      EXPECT_EQ(plan.files, 2);
    }
  }

  for (const auto& row : rows) {
    const fs::path source = library.store / "agent-imports" / row.transcriptID.text() / (row.revisionID + ".source");
    const std::string session = readFixtureFile(library.input / (row.externalID + ".jsonl"));
    EXPECT_EQ(RawSourceArchive::storedData(source), session) << row.externalID;
  }
  EXPECT_EQ(readFixtureFile(editedNote), edited);

  StorageScanContext scan;
  scan.environment = library.context.environment;
  const auto report = scanTranscriptStorage(library.config, {}, {}, scan);
  const auto [files, allocated] = filesAndAllocatedBelow({library.store, library.notes});
  std::int64_t counted = 0;
  for (const auto& bucket : report.buckets) counted += bucket.files;
  EXPECT_EQ(counted, files);
  EXPECT_EQ(report.totalAllocatedBytes(), allocated);

  const auto again = library.collect();
  EXPECT_EQ(again.imported, 0);
  EXPECT_EQ(again.exported, 0);
}

}  // namespace
}  // namespace tessaryn
