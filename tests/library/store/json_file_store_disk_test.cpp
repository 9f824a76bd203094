#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "store_fixture.hpp"
#include "support/disk/disk_fault_walk.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::DiskCall;
using testing::DiskScenario;
using testing::walkEveryDiskFault;

const Date nine = testing::dateAt("2024-05-01T09:00:00.000Z");

JSONFileStore storeIn(const fs::path& folder) { return JSONFileStore(folder / "library"); }

std::optional<Transcript> storedOrNothing(JSONFileStore& store, const Uuid& id) {
  try {
    return store.load(id);
  } catch (const TessarynError& error) {
    if (error.kind() != TessarynError::Kind::notFound) throw;
    return std::nullopt;
  }
}

// A failing disk while one transcript is written beside another that stays as it is. The document
// must load as it was or as it is now, the listing must show exactly the stored documents with rows
// that match them, and the bystander must not change.
class TranscriptSaveOnAFailingDisk : public ::testing::Test {
 protected:
  const Transcript bystander = testing::chatAt("Bystander", nine);
  const Transcript earlier = testing::recordingWithVoiceData("Planning", nine + 60);
  const Transcript newer = [this] {
    Transcript edited = earlier;
    edited.title = "Planning, reviewed";
    edited.segments.push_back(testing::passage(speaker::Me{}, 30, 32, "One more thing."));
    return edited;
  }();

  // The store holds the bystander, and `earlier` unless it is nothing; a listing has cached rows.
  void prepareWith(const fs::path& folder, const std::optional<Transcript>& stored) const {
    JSONFileStore store = storeIn(folder);
    store.save(bystander);
    if (stored) store.save(*stored);
    store.list();
  }

  void expectStored(const fs::path& folder, const std::vector<std::optional<Transcript>>& allowed) const {
    JSONFileStore store = storeIn(folder);
    const std::optional<Transcript> found = storedOrNothing(store, newer.id);
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), found), allowed.end()) << "the document is neither form";
    EXPECT_EQ(store.load(bystander.id), bystander);

    std::vector<TranscriptSummary> rows{TranscriptSummary::of(bystander)};
    if (found) rows.insert(rows.begin(), TranscriptSummary::of(*found));
    EXPECT_EQ(store.list(), rows);
  }

  DiskScenario scenarioFrom(const std::optional<Transcript>& stored,
                            const std::function<void(JSONFileStore&)>& write) const {
    return {
        .prepare = [this, stored](const fs::path& folder) { prepareWith(folder, stored); },
        .run =
            [write](const fs::path& folder) {
              JSONFileStore store = storeIn(folder);
              write(store);
            },
        .expectEarlierOrNew = [this, stored](const fs::path& folder) { expectStored(folder, {stored, newer}); },
        .expectNew = [this](const fs::path& folder) { expectStored(folder, {newer}); },
        .beforeRetry = {},
    };
  }
};

void expectEveryWriteCallWalked(const testing::DiskCallCounts& counts) {
  EXPECT_GE(counts[DiskCall::write], 1);
  EXPECT_GE(counts[DiskCall::sync], 2) << "the file and its folder";
  EXPECT_GE(counts[DiskCall::rename], 1);
  EXPECT_GE(counts[DiskCall::create], 2) << "the lock file and the temporary";
}

TEST_F(TranscriptSaveOnAFailingDisk, ReplacingSaveLeavesTheOldDocumentOrTheNewOne) {
  const auto counts = walkEveryDiskFault(scenarioFrom(earlier, [this](JSONFileStore& store) { store.save(newer); }));
  expectEveryWriteCallWalked(counts);
}

TEST_F(TranscriptSaveOnAFailingDisk, FirstSaveIntoAnEmptyFolderLeavesNothingOrTheNewDocument) {
  const auto scenario = DiskScenario{
      .prepare = [](const fs::path&) {},
      .run = [this](const fs::path& folder) { storeIn(folder).save(newer); },
      .expectEarlierOrNew =
          [this](const fs::path& folder) {
            JSONFileStore store = storeIn(folder);
            const std::optional<Transcript> found = storedOrNothing(store, newer.id);
            EXPECT_TRUE(!found || *found == newer) << "the document is neither form";
            EXPECT_EQ(store.list().size(), found ? 1U : 0U);
          },
      .expectNew =
          [this](const fs::path& folder) {
            JSONFileStore store = storeIn(folder);
            EXPECT_EQ(store.load(newer.id), newer);
            EXPECT_EQ(store.list(), std::vector{TranscriptSummary::of(newer)});
          },
      .beforeRetry = {},
  };
  const auto counts = walkEveryDiskFault(scenario);
  expectEveryWriteCallWalked(counts);
  EXPECT_GE(counts[DiskCall::makeFolder], 2) << "the root and its transcripts folder";
}

TEST_F(TranscriptSaveOnAFailingDisk, CompareAndWriteLeavesTheOldDocumentOrTheNewOne) {
  // A retry after a failure that already put the new document in place finds it changed and writes
  // nothing; either way the new form is what stands.
  const auto counts = walkEveryDiskFault(
      scenarioFrom(earlier, [this](JSONFileStore& store) { store.saveIfUnchanged(newer, earlier); }));
  expectEveryWriteCallWalked(counts);
}

TEST_F(TranscriptSaveOnAFailingDisk, ALockFileTheDiskCannotCreateIsReportedAsTheDisksError) {
  const testing::TemporaryFolder folder("disk");
  JSONFileStore store = storeIn(folder.path());
  fs::create_directories(folder / "library");
  testing::FailingDisk disk(folder.path());
  for (const int error : testing::diskErrors) {
    SCOPED_TRACE(error);
    disk.arm({.call = DiskCall::create, .ordinal = 1, .error = error});
    try {
      store.save(earlier);
      ADD_FAILURE() << "saved without a lock file";
    } catch (const fs::filesystem_error& failure) {
      EXPECT_EQ(failure.code().value(), error);
      EXPECT_EQ(failure.path1().filename(), "canonical-write.lock");
    }
    EXPECT_TRUE(disk.hasFailed());
  }
  disk.disarm();
  store.save(earlier);
  EXPECT_EQ(store.load(earlier.id), earlier);
}

}  // namespace
}  // namespace tessaryn
