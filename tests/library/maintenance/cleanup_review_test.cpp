#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_review.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "cleanup_fixture.hpp"
#include "support/disk/failing_disk.hpp"
#include "support/nested_folders.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"
#include "tessaryn/foundation/os/folder_walk.hpp"
#include "tessaryn/library/collection/archive_manifest.hpp"
#include "tessaryn/library/maintenance/cleanup/export_snapshot_retirement.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using Kind = TranscriptCleanupKind;
using testing::CleanupFixture;
using testing::readFixtureFile;
using testing::refusalOf;

// One chat collected three times with its note exported each time, so that it holds three
// snapshots of which only the last is current.
struct ExportedLibrary : CleanupFixture {
  ExportedLibrary() {
    // Notes are rendered in the zone of the process; collection here renders them in UTC.
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    for (const int lines : {4, 5, 6}) {
      writeSession("S1", lines);
      collect();
    }
  }
  fs::path manifest() const { return store / "agent-imports/manifest.json"; }
  AgentArchiveEntry row() const { return ArchiveManifest::load(manifest()).rows().front(); }
  fs::path chatFolder() const { return store / "agent-imports" / row().transcriptID.text(); }
  fs::path currentSnapshot() const { return chatFolder() / row().exportedSnapshot.value_or("absent"); }
  fs::path note() const { return row().exportedLocation.value_or("absent"); }
  AgentTranscriptSource& source() {
    if (!config.agentTranscripts) throw std::logic_error("the fixture collects chats");
    return config.agentTranscripts->sources.front();
  }
  void keepChatsInLibraryOnly() { source().storage = TranscriptStorageMode::tessarynOnly; }
};

TEST(CleanupReview, AChatWhoseNoteHasEditsOffersNothing) {
  ExportedLibrary library;
  const auto plan = reviewCleanup(library.config, Kind::oldExportSnapshots, std::nullopt, library.context);
  ASSERT_EQ(plan.files, 2);
  const fs::path current = library.currentSnapshot();
  for (const auto& selection : plan.selections) EXPECT_NE(selection.file.path, current.string());

  const fs::path note = library.note();
  testing::writeFixtureFile(note, readFixtureFile(note) + "My own words.\n");
  for (const auto kind : {Kind::oldExportSnapshots, Kind::migrationBackups, Kind::duplicateSnapshots}) {
    SCOPED_TRACE(std::string(rawValue(kind)));
    const auto edited = reviewCleanup(library.config, kind, std::nullopt, library.context);
    EXPECT_TRUE(edited.selections.empty());
    EXPECT_EQ(edited.excludedArchives, 1);
  }
}

TEST(CleanupReview, ANoteFolderGivenFromTheHomeFolderIsStillProved) {
  ExportedLibrary library;
  library.source().destinationPath = "~/notes";
  const auto plan = reviewCleanup(library.config, Kind::oldExportSnapshots, std::nullopt, library.context);
  EXPECT_EQ(plan.excludedArchives, 0);
  EXPECT_EQ(plan.files, 2);
}

TEST(CleanupReview, TheSearchCacheCountsEveryNameAndFreesOnlyFilesWithOneName) {
  CleanupFixture library;
  const fs::path cache = library.store / "search";
  testing::writeFixtureFile(cache / "status.json", "{}");
  testing::writeFixtureFile(cache / "index.sqlite", std::string(10000, 'i'));
  testing::writeFixtureFile(cache / "passages/a.md", std::string(20000, 'a'));
  testing::writeFixtureFile(cache / "passages/b.md", std::string(30000, 'b'));
  fs::create_hard_link(cache / "passages/b.md", cache / "passages/c.md");
  const auto allocated = [](const fs::path& path) {
    struct stat status{};
    ::lstat(path.c_str(), &status);
    return static_cast<std::int64_t>(status.st_blocks) * 512;
  };

  const auto plan = reviewCleanup(library.config, Kind::searchCache, std::nullopt, library.context);
  EXPECT_EQ(plan.files, 5);
  EXPECT_EQ(plan.potentialAllocatedBytes,
            allocated(cache / "status.json") + allocated(cache / "index.sqlite") + allocated(cache / "passages/a.md"));
  ASSERT_EQ(plan.selections.size(), 1U);
  EXPECT_EQ(plan.selections.front().file.path, cache.string());
  EXPECT_EQ(plan.dependencies.size(), 2U);

  const auto result = applyCleanup(plan, library.config, library.moveToTrash(), library.context);
  EXPECT_EQ(result.completed, 1);
  EXPECT_FALSE(fs::exists(cache));
  ASSERT_EQ(result.trashLocations.size(), 1U);
  EXPECT_TRUE(fs::exists(fs::path(result.trashLocations.front()) / "passages/a.md"));

  testing::writeFixtureFile(cache / "a.md", "a");
  fs::create_symlink(library.notes, cache / "elsewhere");
  EXPECT_EQ(refusalOf([&] { reviewCleanup(library.config, Kind::searchCache, std::nullopt, library.context); }),
            "Search cache contains a symlink. Review it manually.");
}

// The cache goes to the Trash whole, so a folder in it that the review could not measure, because
// it lies deeper than the walk goes, leaves the review unable to say what would be freed.
TEST(CleanupReview, ASearchCacheNestedTooDeepToMeasureIsRefused) {
  CleanupFixture library;
  const fs::path cache = library.store / "search";
  testing::writeFixtureFile(cache / "status.json", "{}");
  fs::create_directory(cache / "deep");
  const testing::NestedFolders chain(cache / "deep", FolderWalkLimits{}.maximumDepth + 10);
  ASSERT_TRUE(chain.isWhole());
  EXPECT_EQ(refusalOf([&] { reviewCleanup(library.config, Kind::searchCache, std::nullopt, library.context); }),
            "The full search cache could not be reviewed. No cleanup was selected.");
}

// A search cache or a chat folder that cannot be looked for is an error of the review, never a
// review that found nothing there.
TEST(CleanupReview, AFolderThatCannotBeLookedForFailsTheReview) {
  ExportedLibrary library;
  testing::writeFixtureFile(library.store / "search/status.json", "{}");
  const fs::path chat = library.store / "agent-imports" / library.row().transcriptID.text();
  const struct {
    fs::path unexamined;
    Kind kind;
  } cases[] = {{library.store / "search", Kind::searchCache}, {chat, Kind::duplicateSnapshots}};
  for (const auto& [unexamined, kind] : cases) {
    testing::FailingDisk disk(library.store);
    disk.makeUnreadable(unexamined, EIO);
    EXPECT_THROW(reviewCleanup(library.config, kind, std::nullopt, library.context), fs::filesystem_error)
        << unexamined;
  }
}

TEST(CleanupReview, RefusesAMissingOrAmbiguousImportHistory) {
  CleanupFixture empty;
  fs::create_directories(empty.store);
  EXPECT_EQ(reviewCleanup(empty.config, Kind::searchCache, std::nullopt, empty.context).files, 0);
  EXPECT_EQ(refusalOf([&] { reviewCleanup(empty.config, Kind::olderSourceRevisions, std::nullopt, empty.context); }),
            "Tessaryn could not verify the chat import history. You can review chat files after the first import. "
            "If you already imported chats, check that your library folder is available.");

  ExportedLibrary library;
  const auto row = library.row();
  ArchiveManifest({row, row}).save(library.manifest());
  EXPECT_EQ(refusalOf([&] { reviewCleanup(library.config, Kind::oldExportSnapshots, std::nullopt, library.context); }),
            "Archive identities are ambiguous. No cleanup was selected.");
}

TEST(CleanupReview, RetiresTheSnapshotOfAChatNoLongerExportedAndItsReference) {
  ExportedLibrary library;
  EXPECT_EQ(reviewCleanup(library.config, Kind::retireExportSnapshots, std::nullopt, library.context).files, 0)
      << "a snapshot of a chat that still exports stays";

  library.keepChatsInLibraryOnly();
  const fs::path snapshot = library.currentSnapshot();
  const auto plan = reviewCleanup(library.config, Kind::retireExportSnapshots, std::nullopt, library.context);
  ASSERT_EQ(plan.files, 1);
  EXPECT_EQ(plan.selections.front().file.path, snapshot.string());

  const auto result = applyCleanup(plan, library.config, library.moveToTrash(), library.context);
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  EXPECT_EQ(result.completed, 1);
  EXPECT_FALSE(fs::exists(snapshot));
  EXPECT_FALSE(library.row().exportedSnapshot.has_value());
  const std::string journal = readFixtureFile(library.store / "cleanup-history" / (plan.id.text() + ".jsonl"));
  EXPECT_NE(journal.find("\"event\":\"retire-references-started\""), std::string::npos);
  EXPECT_NE(journal.find("\"event\":\"retire-references-complete\""), std::string::npos);
  EXPECT_EQ(library.collect().imported, 0);
}

TEST(CleanupReview, ASnapshotMatchesOnlyTheExactCompressedBytes) {
  testing::TemporaryFolder folder{"snapshot"};
  const std::string note = "---\ntranscript_id: x\n---\n\n# A note\n";
  const std::string compressed = lzfseEncode(note);
  const struct {
    std::string stored;
    bool matches;
  } cases[] = {{compressed, true}, {compressed + "x", false}, {compressed.substr(0, compressed.size() - 1), false}};
  for (const auto& [stored, matches] : cases) {
    testing::writeFixtureFile(folder.path() / "snapshot", stored);
    EXPECT_EQ(compressedEquals(note, folder.path() / "snapshot"), matches) << stored.size();
  }
}

TEST(CleanupReview, RetiringASnapshotWithoutItsDigestChangesNothing) {
  ExportedLibrary library;
  library.keepChatsInLibraryOnly();
  auto plan = reviewCleanup(library.config, Kind::retireExportSnapshots, std::nullopt, library.context);
  ASSERT_EQ(plan.files, 1);
  plan.selections.front().hash.reset();
  const std::string manifest = readFixtureFile(library.manifest());
  EXPECT_EQ(refusalOf([&] { applyCleanup(plan, library.config, library.moveToTrash(), library.context); }),
            "A snapshot changed. Review again.");
  EXPECT_EQ(readFixtureFile(library.manifest()), manifest);
  EXPECT_TRUE(fs::exists(library.currentSnapshot()));
  EXPECT_FALSE(fs::exists(library.store / "storage-cleanup.lock"));
}

TEST(CleanupReview, RetiringReferencesRefusesAChangedSettingOrManifest) {
  ExportedLibrary library;
  const fs::path snapshot = library.currentSnapshot();
  const std::string before = readFixtureFile(library.manifest());
  EXPECT_EQ(refusalOf([&] { retireSnapshotReferences({snapshot}, library.store, library.config); }),
            "Markdown exports changed. Review snapshots again.");

  library.keepChatsInLibraryOnly();
  const fs::path unknown = library.chatFolder() / "00000000-0000-4000-8000-000000000000.export.md.lzfse";
  EXPECT_EQ(refusalOf([&] { retireSnapshotReferences({snapshot, unknown}, library.store, library.config); }),
            "Snapshot references changed. Review again.");
  EXPECT_EQ(readFixtureFile(library.manifest()), before);
}

TEST(CleanupReview, IdenticalSnapshotsShareTheFirstPathAndAFileWithTwoNamesIsLeftAlone) {
  ExportedLibrary library;
  const fs::path folder = library.chatFolder();
  const fs::path current = library.currentSnapshot();
  const auto copyNamed = [&](const std::string& digit) {
    const fs::path copy = folder / ("00000000-0000-4000-8000-00000000000" + digit + ".export.md.lzfse");
    fs::copy_file(current, copy);
    return copy;
  };
  const fs::path first = copyNamed("1");
  const fs::path second = copyNamed("2");
  const fs::path third = copyNamed("3");
  fs::create_hard_link(second, library.home.path() / "second-name");

  const auto plan = reviewCleanup(library.config, Kind::duplicateSnapshots, std::nullopt, library.context);
  ASSERT_EQ(plan.files, 2);
  EXPECT_EQ(plan.selections[0].file.path, third.string());
  EXPECT_EQ(plan.selections[1].file.path, current.string());
  for (const auto& selection : plan.selections) {
    ASSERT_TRUE(selection.primary.has_value());
    EXPECT_EQ(selection.primary.value_or(CleanupStamp{}).path, first.string());
  }

  const auto result = applyCleanup(plan, library.config, library.moveToTrash(), library.context);
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  EXPECT_EQ(result.completed, 2);
  EXPECT_TRUE(fs::equivalent(third, first));
  EXPECT_TRUE(fs::equivalent(current, first));
  EXPECT_FALSE(fs::equivalent(second, first));
  EXPECT_TRUE(CleanupFixture::filesBelow(library.trash).empty());
}

}  // namespace
}  // namespace tessaryn
