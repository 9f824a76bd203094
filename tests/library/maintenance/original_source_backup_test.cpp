#include "tessaryn/library/maintenance/backup/original_source_backup.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "cleanup_fixture.hpp"
#include "support/disk/failing_disk.hpp"
#include "tessaryn/foundation/core/sha256.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"
#include "tessaryn/library/collection/archive_manifest.hpp"
#include "tessaryn/library/maintenance/backup/original_source_cleanup.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_review.hpp"
#include "tessaryn/library/maintenance/compression/shared_frames.hpp"
#include "tessaryn/library/maintenance/maintenance_claim.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::CleanupFixture;
using testing::escapedSlashes;
using testing::readFixtureFile;
using testing::refusalOf;
using testing::writeFixtureFile;

std::string restored(const fs::path& package, const fs::path& into) {
  FileDescriptor file = FileDescriptor::open(into, O_WRONLY | O_CREAT | O_EXCL, 0600);
  writeArchivedOriginal(package, file, into);
  file.close(into);
  return readFixtureFile(into);
}

// One chat imported three times, each revision a few MiB, its originals compressed.
struct LargeLibrary : CleanupFixture {
  std::vector<std::string> revisions;

  LargeLibrary() {
    for (int revision = 0; revision < 3; ++revision) {
      // Each revision grows the one before, so that their first frames are the same.
      writeNoisySession("S1", 1200 + revision * 300);
      collect();
      revisions.push_back(readFixtureFile(input / "S1.jsonl"));
    }
    const auto plan = reviewCleanup(config, TranscriptCleanupKind::compressSources, std::nullopt, context);
    applyCleanup(plan, config, moveToTrash(), context);
  }
  AgentArchiveEntry row() const { return ArchiveManifest::load(store / "agent-imports/manifest.json").rows().front(); }

  /// The archive folder that the user chose, made.
  fs::path backups() const {
    fs::create_directories(home / "backups");
    return home / "backups";
  }

  /// Packages every original into `backups()`, then reviews which of them may go.
  OriginalSourceCleanupPlan backUpAndReview() const {
    archiveOriginalSources(store, backups(), context);
    return reviewBackedUpOriginals(store, backups(), context);
  }
};

TEST(OriginalSourceBackup, PackagesEveryRevisionAndRestoresItsExactBytes) {
  LargeLibrary library;
  ASSERT_GT(library.revisions.back().size(), std::size_t{2} << 20);
  const fs::path chosen = library.backups();
  std::vector<std::string> lines;
  library.context.progress = [&](const std::string& line) { lines.push_back(line); };
  EXPECT_EQ(archiveOriginalSources(library.store, chosen, library.context), (OriginalSourceBackupResult{3, 0}));
  EXPECT_EQ(lines, (std::vector<std::string>{"Archiving chat 1 of 1\u2026"}));

  const auto row = library.row();
  const fs::path chat = chosen / originalImportsFolderName / row.transcriptID.text();
  std::set<std::string> digests;
  for (const auto& package : fs::directory_iterator(chat)) {
    EXPECT_TRUE(fs::exists(package.path() / "revision.json"));
    const auto bytes = restored(package.path(), library.home / (package.path().filename().string() + ".restored"));
    digests.insert(sha256Hex(bytes));
  }
  std::set<std::string> expected;
  for (const auto& revision : library.revisions) expected.insert(sha256Hex(revision));
  EXPECT_EQ(digests, expected);

  // Choosing the archive folder itself archives into it, and finds every package in place.
  EXPECT_EQ(archiveOriginalSources(library.store, chosen / originalImportsFolderName, library.context),
            (OriginalSourceBackupResult{0, 3}));
}

TEST(OriginalSourceBackup, RefusesAFolderInsideTheLibraryAndAConflictingPackage) {
  LargeLibrary library;
  for (const auto& chosen : {library.store, library.store / "transcripts"}) {
    EXPECT_EQ(refusalOf([&] { archiveOriginalSources(library.store, chosen, library.context); }),
              "Choose an archive folder outside Tessaryn\u2019s application data.");
  }
  const fs::path chosen = library.backups();
  archiveOriginalSources(library.store, chosen, library.context);
  const auto row = library.row();
  const fs::path record =
      chosen / originalImportsFolderName / row.transcriptID.text() / row.revisionID / "revision.json";
  std::string text = readFixtureFile(record);
  text.replace(text.find("claude-code"), 11, "grok");
  fs::remove(record);
  writeFixtureFile(record, text);
  EXPECT_EQ(refusalOf([&] { archiveOriginalSources(library.store, chosen, library.context); }),
            "An archive package has conflicting revision metadata.");
}

TEST(OriginalSourceBackup, TrashesBackedUpOriginalsAndKeepsTheCurrentDigest) {
  LargeLibrary library;
  const fs::path chosen = library.backups();
  const auto result = archiveAndTrashOriginals(library.store, chosen, library.moveToTrash(), library.context);
  EXPECT_EQ(result.backup, (OriginalSourceBackupResult{3, 0}));
  EXPECT_EQ(result.skipped, 0);
  EXPECT_EQ(result.cleanup.completed, 3);
  EXPECT_TRUE(result.cleanup.errors.empty()) << result.cleanup.errors.front();
  EXPECT_EQ(result.cleanup.trashLocations.size(), 3U);
  for (const auto& location : result.cleanup.trashLocations) EXPECT_TRUE(fs::exists(location));

  const auto row = library.row();
  const fs::path source = library.store / "agent-imports" / row.transcriptID.text() / (row.revisionID + ".source");
  EXPECT_TRUE(RawSourceArchive::isRetired(source));
  EXPECT_TRUE(RawSourceArchive::storedCopyMatches(source, library.revisions.back()));
  EXPECT_EQ(library.collect().imported, 0) << "a retired original still counts as stored";

  const fs::path package = chosen / originalImportsFolderName / row.transcriptID.text() / row.revisionID;
  EXPECT_EQ(sha256Hex(restored(package, library.home / "current.restored")), sha256Hex(library.revisions.back()));

  const auto again = reviewBackedUpOriginals(library.store, chosen, library.context);
  EXPECT_TRUE(again.items.empty());
  EXPECT_EQ(applyBackedUpOriginals(again, library.store, library.moveToTrash(), library.context),
            TranscriptCleanupResult{});
}

// A package whose copy no longer holds its original's bytes stands for nothing: the review leaves
// that original out, and an apply planned before the damage keeps it.
TEST(OriginalSourceBackup, ADamagedPackageNeverLetsItsOriginalGo) {
  LargeLibrary library;
  const fs::path chosen = library.home / "backups";
  fs::create_directories(chosen);
  archiveOriginalSources(library.store, chosen, library.context);
  const auto row = library.row();
  const fs::path package = chosen / originalImportsFolderName / row.transcriptID.text() / row.revisionID;
  const fs::path copy = archivedOriginal(package);
  const auto damage = [&] { CleanupFixture::rewriteInPlaceUnseen(copy); };
  const std::optional<Uuid> current = Uuid::parse(row.revisionID);
  ASSERT_TRUE(current);

  const auto planned = reviewBackedUpOriginals(library.store, chosen, library.context);
  ASSERT_EQ(planned.items.size(), 3U);
  damage();
  const auto result = applyBackedUpOriginals(planned, library.store, library.moveToTrash(), library.context);
  ASSERT_EQ(result.errors.size(), 1U);
  for (const auto& item : planned.items) {
    if (item.record.revisionID == current) {
      EXPECT_TRUE(fs::exists(item.original)) << item.original;
    }
  }

  const auto again = reviewBackedUpOriginals(library.store, chosen, library.context);
  EXPECT_EQ(again.skipped, 1);
  for (const auto& item : again.items) EXPECT_NE(item.record.revisionID, current);
}

// The chat must still be the import the review proved, even when the manifest did not change.
TEST(OriginalSourceBackup, AnApplyAfterTheChatChangedMovesNothing) {
  LargeLibrary library;
  const fs::path chosen = library.home / "backups";
  fs::create_directories(chosen);
  archiveOriginalSources(library.store, chosen, library.context);
  const auto plan = reviewBackedUpOriginals(library.store, chosen, library.context);
  ASSERT_EQ(plan.items.size(), 3U);
  JSONFileStore store(library.store);
  Transcript chat = store.load(library.row().transcriptID);
  chat.segments.clear();
  store.save(chat);
  const auto result = applyBackedUpOriginals(plan, library.store, library.moveToTrash(), library.context);
  EXPECT_EQ(result.completed, 0);
  EXPECT_EQ(result.errors, (std::vector<std::string>{"Configuration error: A local chat no longer matches its import "
                                                     "record."}));
  for (const auto& item : plan.items) EXPECT_TRUE(fs::exists(item.original));
}

TEST(OriginalSourceBackup, AnApplyAfterTheManifestChangedMovesNothing) {
  LargeLibrary library;
  const auto plan = library.backUpAndReview();
  ASSERT_EQ(plan.items.size(), 3U);
  EXPECT_GT(plan.potentialAllocatedBytes, 0);
  const fs::path manifest = library.store / "agent-imports/manifest.json";
  writeFixtureFile(manifest, readFixtureFile(manifest) + " ");
  EXPECT_EQ(refusalOf([&] { applyBackedUpOriginals(plan, library.store, library.moveToTrash(), library.context); }),
            "Chat imports changed. Review the archive again.");
  for (const auto& item : plan.items) EXPECT_TRUE(fs::exists(item.original));
}

TEST(OriginalSourceBackup, ARevisionStoredInTwoFormsIsNotOffered) {
  LargeLibrary library;
  const auto reviewed = library.backUpAndReview();
  ASSERT_EQ(reviewed.items.size(), 3U);
  const auto older = std::ranges::find_if(reviewed.items, [](const auto& item) { return !item.isCurrent; });
  ASSERT_NE(older, reviewed.items.end());
  ASSERT_EQ(older->original.extension(), ".traw");
  fs::copy_file(older->original, older->plain);

  const auto plan = reviewBackedUpOriginals(library.store, library.backups(), library.context);
  EXPECT_EQ(plan.skipped, 1);
  ASSERT_EQ(plan.items.size(), 2U);
  for (const auto& item : plan.items) EXPECT_NE(item.record.revisionID, older->record.revisionID);
}

TEST(OriginalSourceBackup, AFailingTrashStopsTheRunAndAPlanIsAppliedOnce) {
  LargeLibrary library;
  const auto plan = library.backUpAndReview();
  ASSERT_EQ(plan.items.size(), 3U);
  int moves = 0;
  const MoveToTrash trash = library.moveToTrash();
  const MoveToTrash failingSecond = [&](const fs::path& item) {
    if (++moves == 2) throw TessarynError::configuration("The Trash is full.");
    return trash(item);
  };

  const auto result = applyBackedUpOriginals(plan, library.store, failingSecond, library.context);
  EXPECT_EQ(result.completed, 1);
  EXPECT_EQ(result.trashLocations.size(), 1U);
  EXPECT_EQ(result.errors, std::vector<std::string>{"Configuration error: The Trash is full."});
  EXPECT_FALSE(fs::exists(plan.items[0].original));
  EXPECT_TRUE(fs::exists(plan.items[1].original));
  EXPECT_TRUE(fs::exists(plan.items[2].original));
  const std::string journal = readFixtureFile(library.store / "cleanup-history" / (plan.id.text() + ".jsonl"));
  const std::string second = escapedSlashes(plan.items[1].original.lexically_relative(library.store).generic_string());
  EXPECT_TRUE(journal.ends_with("\n{\"path\":\"" + second + "\",\"state\":\"started\"}\n")) << journal;
  EXPECT_EQ(std::ranges::count(journal, '\n'), 4) << journal;

  EXPECT_THROW(applyBackedUpOriginals(plan, library.store, trash, library.context), fs::filesystem_error);
  EXPECT_TRUE(fs::exists(plan.items[1].original)) << "a plan is applied once";
}

// A process of the same user swaps a backed-up original for a link after its checks: while the
// "started" line is synced, or just as the Trash is called. No link is counted as a moved original.
TEST(OriginalSourceBackup, AnOriginalSwappedForALinkAfterItsChecksIsNeverCountedAsMoved) {
  enum class Moment : std::uint8_t { whileStartedIsSynced, asTheTrashIsCalled };
  for (const Moment moment : {Moment::whileStartedIsSynced, Moment::asTheTrashIsCalled}) {
    SCOPED_TRACE(static_cast<int>(moment));
    LargeLibrary library;
    const auto plan = library.backUpAndReview();
    ASSERT_EQ(plan.items.size(), 3U);
    const fs::path journal = library.store / "cleanup-history" / (plan.id.text() + ".jsonl");
    writeFixtureFile(library.home / "outside", "not the library's");
    int swaps = 0;
    const auto swapEach = [&] {
      for (const auto& item : plan.items) {
        if (fs::is_symlink(item.original) || !fs::exists(item.original)) continue;
        fs::rename(item.original, library.home / ("moved-away-" + std::to_string(swaps++)));
        fs::create_symlink(library.home / "outside", item.original);
      }
    };
    const MoveToTrash trash = [&, inner = library.moveToTrash()](const fs::path& given) {
      if (moment == Moment::asTheTrashIsCalled) swapEach();
      return inner(given);
    };
    TranscriptCleanupResult result;
    {
      testing::FailingDisk disk(library.home.path());
      disk.actBeforeEach(testing::DiskCall::sync, [&] {
        if (moment == Moment::whileStartedIsSynced && swaps == 0 &&
            (fs::exists(journal) ? readFixtureFile(journal) : std::string()).find("\"started\"") != std::string::npos)
          swapEach();
      });
      result = applyBackedUpOriginals(plan, library.store, trash, library.context);
    }
    EXPECT_EQ(swaps, 3);
    EXPECT_EQ(result.completed, 0);
    EXPECT_TRUE(result.trashLocations.empty());
    ASSERT_EQ(result.errors.size(), 1U);
    const std::string expected =
        moment == Moment::whileStartedIsSynced
            ? "Configuration error: A chat import changed. Review the archive again."
            : "Configuration error: Something other than the reviewed item went to the Trash, at " +
                  library.trash.string() + "/";
    EXPECT_TRUE(result.errors.front().starts_with(expected)) << result.errors.front();
    for (const auto& entry : fs::directory_iterator(library.trash))
      EXPECT_TRUE(fs::is_symlink(entry.symlink_status())) << "only a link went: " << entry.path();
    EXPECT_EQ(readFixtureFile(journal).find("\"complete\""), std::string::npos);
  }
}

// Backup clean-up claims storage maintenance as cleanup and retirement do, and is handed each
// original at its own place.
TEST(OriginalSourceBackup, TheApplyClaimsStorageMaintenanceAndHandsEachOriginalAtItsOwnPlace) {
  LargeLibrary library;
  const auto plan = library.backUpAndReview();
  ASSERT_EQ(plan.items.size(), 3U);
  {
    const auto other = claimStorageMaintenance(library.store, "other");
    ASSERT_TRUE(other);
    EXPECT_EQ(refusalOf([&] { applyBackedUpOriginals(plan, library.store, library.moveToTrash(), library.context); }),
              "Storage maintenance is already running. Wait, then review again.");
    for (const auto& item : plan.items) EXPECT_TRUE(fs::exists(item.original));
  }
  std::vector<fs::path> handed;
  const MoveToTrash trash = [&, inner = library.moveToTrash()](const fs::path& item) {
    handed.push_back(item);
    return inner(item);
  };
  const auto result = applyBackedUpOriginals(plan, library.store, trash, library.context);
  EXPECT_EQ(result.completed, 3);
  ASSERT_EQ(handed.size(), 3U);
  for (std::size_t index = 0; index < handed.size(); ++index) EXPECT_EQ(handed[index], plan.items[index].original);
  EXPECT_FALSE(fs::exists(library.store / "storage-cleanup.lock"));
}

// A cleanup of older originals killed while its second item is on its way to the Trash: the
// backup clean-up that follows finds every original that is left, plans it and moves it, and no
// original stays hidden in the chat's folder.
TEST(OriginalSourceBackup, AfterACleanupKilledInMidMoveEveryOriginalLeftIsPlannedAndMoved) {
  LargeLibrary library;
  const auto cleanup =
      reviewCleanup(library.config, TranscriptCleanupKind::olderSourceRevisions, std::nullopt, library.context);
  ASSERT_EQ(cleanup.files, 2);
  ASSERT_TRUE(library.killedInMove(
      2, [&](const MoveToTrash& trash) { applyCleanup(cleanup, library.config, trash, library.context); }));

  const fs::path chat = library.store / "agent-imports" / library.row().transcriptID.text();
  const auto result =
      archiveAndTrashOriginals(library.store, library.backups(), library.moveToTrash(), library.context);
  EXPECT_EQ(result.skipped, 0);
  EXPECT_EQ(result.cleanup.completed, 2) << "the current original and the older one the kill left";
  EXPECT_EQ(result.cleanup.errors, std::vector<std::string>{});
  for (const auto& entry : fs::directory_iterator(chat))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  EXPECT_EQ(reviewBackedUpOriginals(library.store, library.backups(), library.context).items.size(), 0U);
}

TEST(OriginalSourceBackup, SharedFramesBackUpAndRestoreToTheSameDigest) {
  LargeLibrary library;
  const auto shared = shareOriginalFrames(library.store, library.context);
  EXPECT_EQ(shared.skippedChats, 0) << shared.firstError.value_or("");
  EXPECT_GE(shared.converted, 2);
  EXPECT_GE(shared.sharedFrames, 2);
  EXPECT_GT(shared.matchingBytes, 0);
  EXPECT_EQ(shareOriginalFrames(library.store, library.context).converted, 0) << "a second pass finds nothing to do";

  const fs::path chosen = library.backups();
  const auto result = archiveAndTrashOriginals(library.store, chosen, library.moveToTrash(), library.context);
  EXPECT_EQ(result.backup.copied, 3);
  EXPECT_EQ(result.cleanup.completed, 3) << ::testing::PrintToString(result.cleanup.errors);
  std::set<std::string> digests;
  const fs::path chat = chosen / originalImportsFolderName / library.row().transcriptID.text();
  for (const auto& package : fs::directory_iterator(chat))
    digests.insert(sha256Hex(restored(package.path(), library.home / (package.path().filename().string() + ".out"))));
  std::set<std::string> expected;
  for (const auto& revision : library.revisions) expected.insert(sha256Hex(revision));
  EXPECT_EQ(digests, expected);
  EXPECT_EQ(library.collect().imported, 0);
}

// Only a folder of the builder's own name is taken for the leftover of an ended conversion.
TEST(OriginalSourceBackup, SharingRemovesTheFrameFoldersThatAnEndedConversionLeft) {
  LargeLibrary library;
  const fs::path chat = library.store / "agent-imports" / library.row().transcriptID.text();
  const fs::path leftover = chat / (".parts-" + Uuid::random().text());
  writeFixtureFile(leftover / "0000.frame", "half a frame");
  fs::permissions(leftover / "0000.frame", fs::perms::owner_read);
  writeFixtureFile(chat / ".parts-mine/notes.txt", "mine");
  fs::create_directory_symlink(library.home.path(), chat / (".parts-" + Uuid::random().text()));

  const auto shared = shareOriginalFrames(library.store, library.context);
  EXPECT_EQ(shared.skippedChats, 0) << shared.firstError.value_or("");
  EXPECT_GE(shared.converted, 2);
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::exists(chat / ".parts-mine/notes.txt"));
  std::size_t links = 0;
  for (const auto& entry : fs::directory_iterator(chat)) links += entry.is_symlink() ? 1 : 0;
  EXPECT_EQ(links, 1U) << "a link is not a frame folder";
  EXPECT_TRUE(fs::exists(library.home / "store")) << "nothing behind the link was touched";
}

TEST(OriginalSourceBackup, AFrameFolderThatGainedAFileSinceReviewStaysInPlace) {
  LargeLibrary library;
  ASSERT_GE(shareOriginalFrames(library.store, library.context).converted, 1);
  const auto plan = library.backUpAndReview();
  ASSERT_EQ(plan.items.size(), 3U);
  const auto frames =
      std::ranges::find_if(plan.items, [](const auto& item) { return item.original.extension() == ".tparts"; });
  ASSERT_NE(frames, plan.items.end());
  writeFixtureFile(frames->original / "notes.txt", "mine");

  const auto result = applyBackedUpOriginals(plan, library.store, library.moveToTrash(), library.context);
  EXPECT_EQ(result.completed, frames - plan.items.begin());
  EXPECT_EQ(result.errors,
            std::vector<std::string>{"Configuration error: A shared original contains unexpected files."});
  EXPECT_TRUE(fs::exists(frames->original / "0000.frame"));
  EXPECT_TRUE(fs::exists(frames->original / "notes.txt"));
}

// Imports that cannot be looked for are no proof that there is nothing to share or to archive.
TEST(OriginalSourceBackup, ImportsThatCannotBeLookedForAreAnErrorAndNotAnEmptyResult) {
  LargeLibrary library;
  const fs::path chosen = library.backups();
  {
    testing::FailingDisk disk(library.store);
    disk.makeUnreadable(library.store / "agent-imports", EIO);
    EXPECT_THROW(shareOriginalFrames(library.store, library.context), fs::filesystem_error);
  }
  {
    testing::FailingDisk disk(library.store);
    disk.makeUnreadable(library.store / "agent-imports/manifest.json", EIO);
    EXPECT_THROW(archiveOriginalSources(library.store, chosen, library.context), fs::filesystem_error);
  }
  EXPECT_EQ(archiveOriginalSources(library.store, chosen, library.context).copied, 3);
}

TEST(OriginalSourceBackup, AStoreWithoutImportsArchivesNothing) {
  CleanupFixture library;
  const fs::path chosen = library.home / "backups";
  fs::create_directories(chosen);
  EXPECT_EQ(archiveOriginalSources(library.store, chosen, library.context), OriginalSourceBackupResult{});
  EXPECT_FALSE(fs::exists(chosen / originalImportsFolderName));
}

}  // namespace
}  // namespace tessaryn
