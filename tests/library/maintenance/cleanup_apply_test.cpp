#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_apply.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "cleanup_fixture.hpp"
#include "support/disk/failing_disk.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/archive/raw_source_archive.hpp"
#include "tessaryn/library/collection/archive_manifest.hpp"
#include "tessaryn/library/maintenance/cleanup/transcript_cleanup_review.hpp"
#include "tessaryn/library/maintenance/maintenance_claim.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using Kind = TranscriptCleanupKind;
using testing::CleanupFixture;
using testing::escapedSlashes;
using testing::readFixtureFile;
using testing::refusalOf;

std::string readFixtureFileIfAny(const fs::path& path) { return fs::exists(path) ? readFixtureFile(path) : ""; }

// One chat collected three times, so that two of its originals are superseded.
struct UpdatedLibrary : CleanupFixture {
  UpdatedLibrary() {
    writeSession("S1", 4);
    collect();
    writeSession("S1", 5);
    collect();
    writeSession("S1", 6);
    collect();
  }
  AgentArchiveEntry row() const { return ArchiveManifest::load(store / "agent-imports/manifest.json").rows().front(); }
  fs::path chatFolder() const { return store / "agent-imports" / row().transcriptID.text(); }
};

TEST(CleanupApply, MovesSupersededOriginalsAndKeepsTheCurrentOne) {
  UpdatedLibrary library;
  const auto row = library.row();
  const std::string current = readFixtureFile(library.input / "S1.jsonl");
  const auto plan = reviewCleanup(library.config, Kind::olderSourceRevisions, std::nullopt, library.context);
  ASSERT_EQ(plan.files, 2) << ::testing::PrintToString(CleanupFixture::filesBelow(library.chatFolder()));
  EXPECT_EQ(plan.excludedArchives, 0);
  EXPECT_GT(plan.potentialAllocatedBytes, 0);

  const auto result = applyCleanup(plan, library.config, library.moveToTrash(), library.context);
  EXPECT_EQ(result.completed, 2);
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  EXPECT_EQ(result.trashLocations.size(), 2U);
  EXPECT_EQ(CleanupFixture::filesBelow(library.trash).size(), 2U);
  EXPECT_EQ(RawSourceArchive::storedData(library.chatFolder() / (row.revisionID + ".source")), current);
  EXPECT_FALSE(fs::exists(library.store / "storage-cleanup.lock"));

  const std::string journal = readFixtureFile(library.store / "cleanup-history" / (plan.id.text() + ".jsonl"));
  EXPECT_NE(journal.find("\"kind\":\"olderSourceRevisions\""), std::string::npos);
  EXPECT_NE(journal.find("\"trashLocation\""), std::string::npos);
  EXPECT_EQ(std::ranges::count(journal, '\n'), 5);

  EXPECT_EQ(library.collect().imported, 0) << "collecting again imports nothing";
  EXPECT_EQ(reviewCleanup(library.config, Kind::olderSourceRevisions, std::nullopt, library.context).files, 0);
}

TEST(CleanupApply, RefusesAFileChangedOrSwappedForALinkSinceReview) {
  {
    UpdatedLibrary library;
    const auto plan = reviewCleanup(library.config, Kind::olderSourceRevisions, std::nullopt, library.context);
    ASSERT_EQ(plan.files, 2);
    testing::writeFixtureFile(plan.selections[0].file.path, "changed");
    EXPECT_EQ(refusalOf([&] { applyCleanup(plan, library.config, library.moveToTrash(), library.context); }),
              "Files changed since review. No cleanup was applied. Review again.");
    EXPECT_TRUE(CleanupFixture::filesBelow(library.trash).empty());
    EXPECT_FALSE(fs::exists(library.store / "storage-cleanup.lock"));
    EXPECT_FALSE(fs::exists(library.store / "cleanup-history"));
  }
  {
    UpdatedLibrary library;
    const auto plan = reviewCleanup(library.config, Kind::olderSourceRevisions, std::nullopt, library.context);
    const fs::path victim = plan.selections[1].file.path;
    fs::rename(victim, library.home / "moved-away");
    fs::create_symlink(library.home / "moved-away", victim);
    EXPECT_NE(refusalOf([&] { applyCleanup(plan, library.config, library.moveToTrash(), library.context); }), "done");
    EXPECT_TRUE(CleanupFixture::filesBelow(library.trash).empty());
    EXPECT_TRUE(fs::exists(library.home / "moved-away"));
  }
}

TEST(CleanupApply, NeverRunsBesideAnotherMaintenanceRunOrAnIndexUpdate) {
  UpdatedLibrary library;
  const auto plan = reviewCleanup(library.config, Kind::olderSourceRevisions, std::nullopt, library.context);
  {
    const auto other = claimStorageMaintenance(library.store, "other");
    ASSERT_TRUE(other);
    EXPECT_EQ(refusalOf([&] { applyCleanup(plan, library.config, library.moveToTrash(), library.context); }),
              "Storage maintenance is already running. Wait, then review again.");
    EXPECT_TRUE(fs::exists(library.store / "storage-cleanup.lock/owner.json"));
  }

  testing::writeFixtureFile(library.store / "search/index.lock", "");
  EXPECT_EQ(refusalOf([&] { applyCleanup(plan, library.config, library.moveToTrash(), library.context); }),
            "Wait for the search index update to finish.");
  EXPECT_FALSE(fs::exists(library.store / "storage-cleanup.lock"));
  fs::remove(library.store / "search/index.lock");
  {
    // A lock that cannot be looked for may be held: the run does not go ahead as if it were not.
    testing::FailingDisk disk(library.store);
    disk.makeUnreadable(library.store / "search/index.lock", EIO);
    EXPECT_THROW(applyCleanup(plan, library.config, library.moveToTrash(), library.context), fs::filesystem_error);
  }
  EXPECT_FALSE(fs::exists(library.store / "storage-cleanup.lock"));

  AppConfig elsewhere = library.config;
  elsewhere.storePath = (library.home / "other").string();
  fs::create_directories(elsewhere.storePath);
  EXPECT_EQ(refusalOf([&] { applyCleanup(plan, elsewhere, library.moveToTrash(), library.context); }),
            "The configured store changed. Review cleanup again.");
  EXPECT_TRUE(CleanupFixture::filesBelow(library.trash).empty());
}

TEST(CleanupApply, AFailingTrashStopsTheRunAndTheJournalSaysWhere) {
  UpdatedLibrary library;
  const auto plan = reviewCleanup(library.config, Kind::olderSourceRevisions, std::nullopt, library.context);
  const MoveToTrash failing = [](const fs::path&) -> fs::path {
    throw TessarynError::configuration("The Trash is full.");
  };
  const auto result = applyCleanup(plan, library.config, failing, library.context);
  EXPECT_EQ(result.completed, 0);
  ASSERT_EQ(result.errors.size(), 1U);
  EXPECT_TRUE(result.errors[0].starts_with("Cleanup stopped after 0 item(s): ")) << result.errors[0];
  const std::string journal = readFixtureFile(library.store / "cleanup-history" / (plan.id.text() + ".jsonl"));
  EXPECT_EQ(std::ranges::count(journal, '\n'), 2);
  EXPECT_NE(journal.find("\"state\":\"started\""), std::string::npos);
  for (const auto& selection : plan.selections) EXPECT_TRUE(fs::exists(selection.file.path));
}

TEST(CleanupApply, AStopBetweenItemsKeepsTheRest) {
  UpdatedLibrary library;
  const auto plan = reviewCleanup(library.config, Kind::olderSourceRevisions, std::nullopt, library.context);
  std::stop_source stop;
  CleanupContext context = library.context;
  context.stop = stop.get_token();
  int moved = 0;
  const MoveToTrash trash = [&, inner = library.moveToTrash()](const fs::path& item) {
    ++moved;
    stop.request_stop();
    return inner(item);
  };
  const auto result = applyCleanup(plan, library.config, trash, context);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(result.completed, 1);
  EXPECT_EQ(result.errors, (std::vector<std::string>{"Cleanup stopped after 1 item(s). Remaining files were kept."}));
  EXPECT_TRUE(fs::exists(plan.selections[1].file.path));
}

// What happens to the library while the run is under way (here, while the first item goes to the
// Trash) is caught before the next item is touched: an original whose bytes alone changed, or the
// chat's transcript saved again.
TEST(CleanupApply, ProvesEachItemAgainJustBeforeItActs) {
  const auto changingWhileTrashing = [](UpdatedLibrary& library, const std::function<void()>& change) {
    const auto plan = reviewCleanup(library.config, Kind::olderSourceRevisions, std::nullopt, library.context);
    EXPECT_EQ(plan.files, 2);
    const MoveToTrash trash = [&, inner = library.moveToTrash()](const fs::path& item) {
      const fs::path location = inner(item);
      change();
      return location;
    };
    const auto result = applyCleanup(plan, library.config, trash, library.context);
    EXPECT_EQ(result.completed, 1);
    EXPECT_TRUE(fs::exists(plan.selections[1].file.path));
    return result.errors;
  };
  {
    UpdatedLibrary library;
    const auto plan = reviewCleanup(library.config, Kind::olderSourceRevisions, std::nullopt, library.context);
    const fs::path second = plan.selections.at(1).file.path;
    EXPECT_EQ(changingWhileTrashing(library, [&] { CleanupFixture::rewriteInPlaceUnseen(second); }),
              (std::vector<std::string>{"Cleanup stopped after 1 item(s): Configuration error: A reviewed file "
                                        "changed. Review the remaining files again."}));
  }
  {
    UpdatedLibrary library;
    const fs::path transcript = library.store / "transcripts" / (library.row().transcriptID.text() + ".json");
    const std::string saved = readFixtureFile(transcript) + " ";
    EXPECT_EQ(changingWhileTrashing(library, [&] { testing::writeFixtureFile(transcript, saved); }),
              (std::vector<std::string>{
                  "Cleanup stopped after 1 item(s): Configuration error: A reviewed file changed. Review cleanup "
                  "again."}));
  }
}

// A process of the same user swaps the item for a link after its proof: while the "started" line is
// synced, or just as the Trash is called. The first is caught before the move; the second is caught
// after it, by what the Trash took. Either way the item is not counted and is never done.
TEST(CleanupApply, AnItemSwappedForALinkAfterItsProofIsNeverCountedAsMoved) {
  enum class Moment : std::uint8_t { whileStartedIsSynced, asTheTrashIsCalled };
  for (const Moment moment : {Moment::whileStartedIsSynced, Moment::asTheTrashIsCalled}) {
    SCOPED_TRACE(static_cast<int>(moment));
    UpdatedLibrary library;
    const auto plan = reviewCleanup(library.config, Kind::olderSourceRevisions, std::nullopt, library.context);
    ASSERT_EQ(plan.files, 2);
    const fs::path item = plan.selections[0].file.path;
    const fs::path journal = library.store / "cleanup-history" / (plan.id.text() + ".jsonl");
    testing::writeFixtureFile(library.home / "outside", "not the library's");
    bool swapped = false;
    const auto swap = [&] {
      fs::rename(item, library.home / "moved-away");
      fs::create_symlink(library.home / "outside", item);
      swapped = true;
    };
    const MoveToTrash trash = [&, inner = library.moveToTrash()](const fs::path& given) {
      if (moment == Moment::asTheTrashIsCalled) swap();
      return inner(given);
    };
    TranscriptCleanupResult result;
    {
      testing::FailingDisk disk(library.home.path());
      disk.actBeforeEach(testing::DiskCall::sync, [&] {
        if (moment != Moment::whileStartedIsSynced || swapped ||
            readFixtureFileIfAny(journal).find("\"started\"") == std::string::npos)
          return;
        swap();
      });
      result = applyCleanup(plan, library.config, trash, library.context);
    }
    ASSERT_TRUE(swapped);
    EXPECT_EQ(result.completed, 0);
    EXPECT_TRUE(result.trashLocations.empty());
    ASSERT_EQ(result.errors.size(), 1U);
    if (moment == Moment::whileStartedIsSynced) {
      EXPECT_TRUE(fs::is_empty(library.trash));
      EXPECT_EQ(result.errors.front(),
                "Cleanup stopped after 0 item(s): Configuration error: Cleanup does not follow symlinks.");
      EXPECT_TRUE(fs::is_symlink(item));
    } else {
      for (const auto& entry : fs::directory_iterator(library.trash))
        EXPECT_TRUE(fs::is_symlink(entry.symlink_status())) << "only a link went: " << entry.path();
      EXPECT_TRUE(result.errors.front().starts_with(
          "Cleanup stopped after 0 item(s): Configuration error: Something other than the reviewed item went to the "
          "Trash, at " +
          library.trash.string() + "/"))
          << result.errors.front();
    }
    EXPECT_EQ(readFixtureFile(journal).find("\"complete\""), std::string::npos);
    EXPECT_EQ(readFixtureFile(library.home / "outside"), "not the library's");
    EXPECT_EQ(readFixtureFile(library.home / "moved-away").empty(), false);
  }
}

// The Trash records where an item came from, to put it back there: it is handed each item at its
// own place in the library, never at a name of the run's own.
TEST(CleanupApply, TheTrashIsHandedEachItemAtItsOwnPlace) {
  UpdatedLibrary library;
  const auto plan = reviewCleanup(library.config, Kind::olderSourceRevisions, std::nullopt, library.context);
  ASSERT_EQ(plan.files, 2);
  std::vector<std::string> handed;
  const MoveToTrash trash = [&, inner = library.moveToTrash()](const fs::path& item) {
    handed.push_back(item.string());
    return inner(item);
  };
  const auto result = applyCleanup(plan, library.config, trash, library.context);
  EXPECT_EQ(result.completed, 2);
  EXPECT_EQ(handed, (std::vector<std::string>{plan.selections[0].file.path, plan.selections[1].file.path}));
}

TEST(CleanupApply, AKillMidwayLosesNothingCurrentAndTheJournalSaysWhatWasDone) {
  UpdatedLibrary library;
  const auto row = library.row();
  const std::string current = readFixtureFile(library.input / "S1.jsonl");
  const auto plan = reviewCleanup(library.config, Kind::olderSourceRevisions, std::nullopt, library.context);
  ASSERT_EQ(plan.files, 2);
  const fs::path journal = library.store / "cleanup-history" / (plan.id.text() + ".jsonl");
  const fs::path waiting = library.home / "second-item-waits";

  const pid_t child = ::fork();
  if (child == 0) {
    int moved = 0;
    const MoveToTrash trash = [&, inner = library.moveToTrash()](const fs::path& item) {
      // The second item waits in mid-move, handed to the Trash, until it is killed.
      if (++moved == 2) {
        testing::writeFixtureFile(waiting, "");
        ::pause();
      }
      return inner(item);
    };
    applyCleanup(plan, library.config, trash, library.context);
    ::_exit(0);
  }
  for (int wait = 0; wait < 2000 && !fs::exists(waiting); ++wait) ::usleep(5000);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  const std::string lines = readFixtureFile(journal);
  EXPECT_EQ(std::ranges::count(lines, '\n'), 4) << lines;
  const std::string first = rootRelativePath(plan.selections[0].file, plan.root);
  const std::string second = rootRelativePath(plan.selections[1].file, plan.root);
  EXPECT_NE(lines.find("\"state\":\"complete\",\"trashLocation\""), std::string::npos);
  // The second item was killed in mid-move, whole at its own place, which its line gives.
  EXPECT_TRUE(lines.ends_with("{\"path\":\"" + escapedSlashes(second) + "\",\"state\":\"started\"}\n")) << lines;
  EXPECT_NE(lines.find(escapedSlashes(first)), std::string::npos);
  EXPECT_FALSE(fs::exists(plan.selections[0].file.path));
  EXPECT_TRUE(fs::is_regular_file(plan.selections[1].file.path));
  for (const auto& entry : fs::directory_iterator(fs::path(plan.selections[1].file.path).parent_path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  EXPECT_EQ(RawSourceArchive::storedData(library.chatFolder() / (row.revisionID + ".source")), current);

  // The killed run's claim stays behind. The next review takes it over and gives it up, and the
  // apply that follows finishes the work.
  EXPECT_TRUE(fs::exists(library.store / "storage-cleanup.lock"));
  const auto again = reviewCleanup(library.config, Kind::olderSourceRevisions, std::nullopt, library.context);
  EXPECT_TRUE(fs::exists(plan.selections[1].file.path));
  ASSERT_EQ(again.files, 1);
  const auto result = applyCleanup(again, library.config, library.moveToTrash(), library.context);
  EXPECT_EQ(result.completed, 1);
  EXPECT_TRUE(result.errors.empty()) << result.errors.front();
  EXPECT_FALSE(fs::exists(plan.selections[1].file.path));
  EXPECT_EQ(RawSourceArchive::storedData(library.chatFolder() / (row.revisionID + ".source")), current);
  EXPECT_FALSE(fs::exists(library.store / "storage-cleanup.lock"));
}

TEST(CleanupApply, AReviewWithALimitTakesTheFirstItemsInNameOrder) {
  UpdatedLibrary library;
  const auto all = reviewCleanup(library.config, Kind::olderSourceRevisions, std::nullopt, library.context);
  const auto one = reviewCleanup(library.config, Kind::olderSourceRevisions, 1, library.context);
  ASSERT_EQ(one.selections.size(), 1U);
  EXPECT_EQ(one.selections.front(), all.selections.front());
  EXPECT_EQ(one.dependencies, all.dependencies);
  const auto none = reviewCleanup(library.config, Kind::olderSourceRevisions, 0, library.context);
  EXPECT_TRUE(none.selections.empty());
  EXPECT_EQ(none.dependencies.size(), 2U) << "the first chat with candidates was still proved";
  EXPECT_EQ(applyCleanup(none, library.config, library.moveToTrash(), library.context), TranscriptCleanupResult{});
  EXPECT_FALSE(fs::exists(library.store / "cleanup-history"));
}

TEST(CleanupApply, AutomaticRunsTrimAtMostTheirLimitAndNothingWhenOff) {
  UpdatedLibrary library;
  library.config.automaticOlderOriginalCleanup = false;
  EXPECT_EQ(removeOlderOriginalsAutomatically(library.config, library.moveToTrash(), library.context),
            TranscriptCleanupResult{});
  library.config.automaticOlderOriginalCleanup.reset();
  {
    // A history that cannot be looked for is no sign that there is nothing to trim.
    testing::FailingDisk disk(library.store);
    disk.makeUnreadable(library.store / "agent-imports/manifest.json", EIO);
    EXPECT_THROW(removeOlderOriginalsAutomatically(library.config, library.moveToTrash(), library.context),
                 fs::filesystem_error);
  }
  const auto result = removeOlderOriginalsAutomatically(library.config, library.moveToTrash(), library.context);
  EXPECT_EQ(result.completed, 2);
  EXPECT_EQ(removeOlderOriginalsAutomatically(library.config, library.moveToTrash(), library.context).completed, 0);

  CleanupFixture empty;
  EXPECT_EQ(removeOlderOriginalsAutomatically(empty.config, empty.moveToTrash(), empty.context),
            TranscriptCleanupResult{});
}

}  // namespace
}  // namespace tessaryn
