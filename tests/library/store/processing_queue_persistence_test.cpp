#include "tessaryn/library/store/processing_queue_persistence.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "store_fixture.hpp"
#include "support/disk/failing_disk.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "support/wire_round_trip.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/library/store/processing_job.hpp"

namespace tessaryn {
namespace {

using testing::present;

namespace fs = std::filesystem;
using testing::dateAt;
using testing::readFixtureFile;
using testing::writeFixtureFile;

const Uuid first = *Uuid::parse("6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D");
const Uuid second = *Uuid::parse("11111111-2222-4333-8444-555555555555");
const Date nine = dateAt("2024-05-01T09:00:00.000Z");

SavedProcessingFailure failureAt(Date updatedAt, ProcessingFailure::Code code = ProcessingFailure::Code::exportFailed) {
  return {ProcessingFailure{Uuid::random(), code}, updatedAt};
}

struct stat statusOf(const fs::path& path) {
  struct stat status{};
  ::stat(path.c_str(), &status);
  return status;
}

class ProcessingQueuePersistenceTest : public ::testing::Test {
 protected:
  testing::TemporaryFolder folder{"queue"};
  fs::path root = folder / "library";
  ProcessingQueuePersistence queue = ProcessingQueuePersistence::inDirectory(root);

  std::vector<Uuid> pending() const {
    const std::scoped_lock lock(ProcessingQueuePersistence::fileLock());
    return queue.pendingIDs();
  }
};

TEST_F(ProcessingQueuePersistenceTest, WritesThePendingListInQueueOrder) {
  EXPECT_EQ(queue.url(), root / "processing.json");
  EXPECT_TRUE(pending().empty());
  queue.enqueueWithLock(second);
  queue.enqueueWithLock(first);
  EXPECT_EQ(pending(), (std::vector{second, first}));
  EXPECT_EQ(readFixtureFile(queue.url()),
            "[\n  \"11111111-2222-4333-8444-555555555555\",\n  \"6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D\"\n]");
  EXPECT_EQ(statusOf(queue.url()).st_mode & 0777, 0600);

  const auto before = statusOf(queue.url());
  queue.enqueueWithLock(second);
  queue.removeWithLock(Uuid::random());
  EXPECT_EQ(statusOf(queue.url()).st_ino, before.st_ino) << "an id already there, or absent, writes nothing";

  queue.savePendingIDs({first, second, first});
  queue.removeWithLock(first);
  EXPECT_EQ(pending(), std::vector{second}) << "every occurrence goes";
}

TEST_F(ProcessingQueuePersistenceTest, AnUnusablePendingListReadsAsEmpty) {
  const struct {
    const char* text;
    std::vector<Uuid> ids;
  } cases[] = {
      {R"(["6f1c2b9e-4a7d-4c1b-9e2a-3d5f7a9b1c2d", "not an id", "6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D"])",
       {first, first}},
      {R"({"pending": []})", {}},
      {"not json", {}},
      {R"(["6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D", 7])", {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.text);
    writeFixtureFile(queue.url(), test.text);
    EXPECT_EQ(pending(), test.ids);
  }
  queue.enqueueWithLock(second);
  EXPECT_EQ(pending(), std::vector{second});
}

// A pending list that cannot be looked for may name every recording waiting; nothing is written
// over it.
TEST_F(ProcessingQueuePersistenceTest, APendingListThatCannotBeLookedForIsNeverWrittenOver) {
  queue.savePendingIDs({first});
  {
    testing::FailingDisk disk(root);
    disk.makeUnreadable(queue.url(), EIO);
    EXPECT_THROW(queue.enqueueWithLock(second), fs::filesystem_error);
  }
  EXPECT_EQ(pending(), std::vector{first});
}

TEST_F(ProcessingQueuePersistenceTest, LoadsReadableFailureRecordsOldestFirst) {
  EXPECT_TRUE(queue.loadFailures().empty());
  queue.savePendingIDs({first, second});
  EXPECT_EQ(queue.pendingIDsWithoutFailure(), (std::vector{first, second}));

  const auto late = failureAt(nine + 60, ProcessingFailure::Code::transcriptionFailed);
  const auto early = failureAt(nine);
  queue.saveFailure(late, first);
  queue.saveFailure(early, second);
  EXPECT_EQ(statusOf(queue.failuresDirectory()).st_mode & 0777, 0700);
  EXPECT_EQ(queue.loadFailures(),
            (std::vector<std::pair<Uuid, SavedProcessingFailure>>{{second, early}, {first, late}}));
  EXPECT_TRUE(queue.pendingIDsWithoutFailure().empty()) << "saving a failure takes the id off the list";

  const fs::path failures = queue.failuresDirectory();
  writeFixtureFile(failures / "notes.txt", "{}");
  writeFixtureFile(failures / ".hidden.json", TessarynJSON::encode(early));
  writeFixtureFile(failures / "not-an-id.json", TessarynJSON::encode(early));
  writeFixtureFile(failures / (Uuid::random().text() + ".json"), "{\"failure\": ");
  std::string unknownCode = TessarynJSON::encode(early);
  unknownCode.replace(unknownCode.find("exportFailed"), 12, "diskOnFire");
  writeFixtureFile(failures / (Uuid::random().text() + ".json"), unknownCode);
  EXPECT_EQ(queue.loadFailures().size(), 2u);
}

TEST_F(ProcessingQueuePersistenceTest, EqualTimesKeepTheListingOrder) {
  std::vector<Uuid> ids;
  for (int index = 0; index < 6; ++index) {
    ids.push_back(Uuid::random());
    queue.saveFailure(failureAt(nine), ids.back());
  }
  std::vector<Uuid> listed;
  for (const auto& entry : fs::directory_iterator(queue.failuresDirectory())) {
    listed.push_back(present(Uuid::parse(entry.path().stem().string())));
  }
  std::vector<Uuid> loaded;
  for (const auto& [id, record] : queue.loadFailures()) loaded.push_back(id);
  EXPECT_EQ(loaded, listed);
}

TEST_F(ProcessingQueuePersistenceTest, RequeuesOnlyTheFailureItWasAskedAbout) {
  const auto record = failureAt(nine);
  queue.saveFailure(record, first);
  const std::string stored = readFixtureFile(queue.failureURL(first));

  EXPECT_FALSE(queue.requeue(first, Uuid::random()));
  EXPECT_EQ(readFixtureFile(queue.failureURL(first)), stored);
  EXPECT_TRUE(pending().empty());

  EXPECT_FALSE(queue.requeue(second, record.failure.id)) << "no record for that id";
  EXPECT_TRUE(queue.requeue(second, std::nullopt)) << "no record and none expected";
  EXPECT_EQ(pending(), std::vector{second});

  EXPECT_TRUE(queue.requeue(first, record.failure.id));
  EXPECT_EQ(pending(), (std::vector{second, first}));
  EXPECT_FALSE(fs::exists(queue.failureURL(first)));

  writeFixtureFile(queue.failureURL(second), "damaged");
  EXPECT_ANY_THROW(queue.requeue(second, record.failure.id));
  EXPECT_TRUE(queue.requeue(second, std::nullopt)) << "without an expected failure the record is not read";
  EXPECT_FALSE(fs::exists(queue.failureURL(second)));
}

TEST_F(ProcessingQueuePersistenceTest, KeepsTheIdPendingWhenItsRecordCannotBeWritten) {
  queue.savePendingIDs({first});
  writeFixtureFile(queue.failuresDirectory(), "a file where the folder belongs");
  EXPECT_ANY_THROW(queue.saveFailure(failureAt(nine), first));
  EXPECT_EQ(pending(), std::vector{first});
}

TEST_F(ProcessingQueuePersistenceTest, DiscardsAFailureWithItsPendingEntryAndCheckpoint) {
  const fs::path marker = queue.checkpointURL(first);
  EXPECT_EQ(marker, root / "processing-checkpoints" / first.text());
  writeFixtureFile(marker, "");
  queue.savePendingIDs({first});

  queue.discardFailure(first);
  EXPECT_EQ(pending(), std::vector{first}) << "without a record nothing changes";
  EXPECT_TRUE(fs::exists(marker));

  queue.saveFailure(failureAt(nine), first);
  queue.enqueueWithLock(first);
  queue.discardFailure(first);
  EXPECT_TRUE(pending().empty());
  EXPECT_FALSE(fs::exists(queue.failureURL(first)));
  EXPECT_FALSE(fs::exists(marker));
}

TEST(ProcessingRecords, CodeByCaseNameAndReadAsPeopleDo) {
  const auto record = testing::expectWireRoundTrip<SavedProcessingFailure>(
      R"({"failure":{"code":"finalizationFailed","id":"6F1C2B9E-4A7D-4C1B-9E2A-3D5F7A9B1C2D"},)"
      R"("updatedAt":"2024-05-01T09:00:00.000Z"})");
  EXPECT_EQ(restoredFailureMessage(record.failure.code), "Tessaryn could not finish processing this recording.");
  EXPECT_EQ(restoredFailureMessage(ProcessingFailure::Code::pipelineUnavailable),
            "Tessaryn could not prepare transcription. Check transcription settings.");
  EXPECT_TRUE(testing::failsToDecode<ProcessingFailure>(R"({"code":"exportFailed"})"));
  EXPECT_EQ(ActivityWire::encode(std::vector{ProcessingRetryOutcome::queued, ProcessingRetryOutcome::queueUnavailable}),
            R"(["queued","queueUnavailable"])");

  const ProcessingJob job = ProcessingJob::make(first, "Weekly sync", processing_status::Queued{});
  EXPECT_EQ(job.updatedAt, Date::distantPast());
  EXPECT_FALSE(job.failure || job.restoredFailure || job.failureWasSaved);
  EXPECT_TRUE(isActive(job.status));
  EXPECT_TRUE(isActive(processing_status::Transcribing{"Transcribing"}));
  EXPECT_FALSE(isActive(processing_status::Done{}));
  EXPECT_FALSE(isActive(processing_status::Failed{"It failed."}));
  EXPECT_NE(ProcessingStatus(processing_status::Done{}), ProcessingStatus(processing_status::Done{"/notes/a.md"}));
}

}  // namespace
}  // namespace tessaryn
