#include "tessaryn/library/processing/processing_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "support/library/speakers/fake_diarizer.hpp"
#include "support/library/wav_track_source.hpp"
#include "support/present.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/library/notes/folder_destination.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::speechAudio;
using testing::writeFixtureFile;

constexpr auto patience = 20s;

/// An engine whose calls can be held until the test lets them go, or until their stop is asked for.
class GatedEngine : public TranscriptionEngine {
 public:
  std::string name() const override { return "gated"; }
  std::vector<EngineSegment> transcribe(const fs::path& file, const TranscriptionOptions&,
                                        std::stop_token stop) override {
    std::unique_lock lock(mutex_);
    ++calls_;
    changed_.notify_all();
    changed_.wait(lock, stop, [this] { return open_; });
    throwIfCancelled(stop);
    if (cancelsOnItsOwn_) throw Cancelled();
    EngineSegment segment;
    segment.start = 0.5;
    segment.end = 2;
    segment.text = "passage of " + file.filename().string();
    return {segment};
  }

  void open() {
    const std::scoped_lock lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void cancelOnItsOwn() {
    const std::scoped_lock lock(mutex_);
    cancelsOnItsOwn_ = true;
  }
  bool waitForCalls(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, patience, [&] { return calls_ >= count; });
  }
  int calls() const {
    const std::scoped_lock lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  bool open_ = false;
  bool cancelsOnItsOwn_ = false;
  int calls_ = 0;
};

/// Work posted to "the main thread", run when the test drains it.
class PostedWork {
 public:
  void post(std::function<void()> work) {
    const std::scoped_lock lock(mutex_);
    work_.push_back(std::move(work));
  }
  void drain() {
    std::vector<std::function<void()>> due;
    {
      const std::scoped_lock lock(mutex_);
      due.swap(work_);
    }
    for (auto& work : due) work();
  }

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> work_;
};

class ProcessingQueueTest : public ::testing::Test {
 protected:
  ProcessingQueueTest() : store(std::make_shared<JSONFileStore>(folder / "library")) {}

  ProcessingQueueSetup setup() {
    ProcessingQueueSetup made;
    made.store = store;
    made.makePipeline = [this] {
      auto notes = std::make_shared<FolderDestination>(
          FolderDestinationConfig{"notes", (folder / "notes").string(), "{{title}}", "transcript_id: {{id}}"},
          TimeZone::utc(), std::nullopt, std::nullopt, Environment::fromVariables({{"HOME", folder.path().string()}}));
      if (pipelineFailure) throw *pipelineFailure;
      auto pipeline =
          std::make_unique<RecordingPipeline>(store, engine, std::vector<std::shared_ptr<Destination>>{notes},
                                              RetentionConfig{false, std::nullopt, std::nullopt}, false,
                                              TimeZone::utc(), [] { return systemClock().now(); });
      pipeline->settings.speakerDiarizer = std::make_shared<testing::FakeDiarizer>(DiarizationOutcome{});
      madePipeline = pipeline.get();
      return pipeline;
    };
    made.persistence = persistence;
    made.persistsFailures = true;
    made.onChange = [this](const std::vector<ProcessingJob>& jobs) { delivered.push_back(jobs); };
    made.post = [this](std::function<void()> work) { posted.post(std::move(work)); };
    return made;
  }

  Transcript recording(const std::string& title) {
    Transcript transcript;
    transcript.id = Uuid::random();
    transcript.title = title;
    transcript.startedAt = systemClock().now();
    transcript.endedAt = transcript.startedAt + 3;
    transcript.createdAt = transcript.startedAt;
    transcript.updatedAt = transcript.startedAt;
    writeFixtureFile(store->sessionDirectory(transcript.id) / "mic.wav", speechAudio(3));
    transcript.tracks = {TrackInfo{TrackKind::microphone, "mic.wav", 3, 0}};
    store->save(transcript);
    return transcript;
  }

  static bool waitFor(const ProcessingQueue& queue, const Uuid& id,
                      const std::function<bool(const ProcessingJob&)>& holds) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
      for (const ProcessingJob& job : queue.jobs()) {
        if (job.id == id && holds(job)) return true;
      }
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  static bool isDone(const ProcessingJob& job) { return std::holds_alternative<processing_status::Done>(job.status); }
  static bool isFailed(const ProcessingJob& job) {
    return std::holds_alternative<processing_status::Failed>(job.status);
  }
  static bool isQueued(const ProcessingJob& job) {
    return std::holds_alternative<processing_status::Queued>(job.status);
  }

  /// Runs posted work until `holds`, as the owner's main loop would.
  bool drainUntil(const std::function<bool()>& holds) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
      posted.drain();
      if (holds()) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }

  std::vector<Uuid> pendingOnDisk() const {
    const std::scoped_lock lock(ProcessingQueuePersistence::fileLock());
    return persistence.pendingIDs();
  }

  testing::TemporaryFolder folder{"queue"};
  std::shared_ptr<JSONFileStore> store;
  std::shared_ptr<GatedEngine> engine = std::make_shared<GatedEngine>();
  ProcessingQueuePersistence persistence = ProcessingQueuePersistence::inDirectory(folder / "library");
  std::optional<TessarynError> pipelineFailure;
  std::atomic<RecordingPipeline*> madePipeline = nullptr;  ///< Valid only while its job runs.
  PostedWork posted;
  std::vector<std::vector<ProcessingJob>> delivered;
};

TEST_F(ProcessingQueueTest, ProcessesExportsAndForgetsAFinishedJob) {
  const Transcript transcript = recording("Planning");
  ProcessingQueue queue(setup());
  engine->open();
  queue.enqueue(transcript.id);
  ASSERT_TRUE(waitFor(queue, transcript.id, isDone));
  const auto done = std::get<processing_status::Done>(queue.jobs().at(0).status);
  ASSERT_TRUE(done.location);
  EXPECT_TRUE(fs::exists(testing::present(done.location)));
  EXPECT_EQ(queue.jobs().at(0).title, "Planning");
  EXPECT_EQ(store->load(transcript.id).segments.at(0).text, "passage of mic.wav");
  EXPECT_TRUE(pendingOnDisk().empty());
  EXPECT_FALSE(fs::exists(persistence.checkpointURL(transcript.id)));

  // The last change is posted just after the job's status changes.
  EXPECT_TRUE(drainUntil([&] { return !delivered.empty() && isDone(delivered.back().at(0)); }));
  EXPECT_EQ(queue.jobs(transcript.id, 0).size(), 0U);
  EXPECT_EQ(queue.jobs(transcript.id, 5).size(), 1U);
}

TEST_F(ProcessingQueueTest, ShowsProgressOnlyWhileItsJobTranscribes) {
  const Transcript transcript = recording("Progress");
  ProcessingQueue queue(setup());
  queue.enqueue(transcript.id);
  ASSERT_TRUE(engine->waitForCalls(1));
  // The engine holds the job, so its pipeline and the progress handler the queue gave it live on.
  const ProgressHandler report = madePipeline.load()->settings.progress;
  ASSERT_TRUE(report);
  report("Halfway there");
  EXPECT_EQ(queue.jobs().at(0).status, ProcessingStatus(processing_status::Transcribing{"Halfway there"}));

  engine->open();
  ASSERT_TRUE(waitFor(queue, transcript.id, isDone));
  report("A report that comes too late");
  EXPECT_TRUE(isDone(queue.jobs().at(0)));
}

TEST_F(ProcessingQueueTest, PutsAPausedJobBackFirst) {
  const Transcript first = recording("First");
  const Transcript second = recording("Second");
  ProcessingQueue queue(setup());
  queue.enqueue(first.id);
  queue.enqueue(first.id);
  queue.enqueue(second.id);
  ASSERT_TRUE(engine->waitForCalls(1));
  queue.pause();
  ASSERT_TRUE(waitFor(queue, first.id, isQueued));
  EXPECT_EQ(pendingOnDisk(), (std::vector{first.id, second.id})) << "a paused job never leaves the file";

  engine->open();
  queue.resume();
  ASSERT_TRUE(waitFor(queue, second.id, isDone));
  EXPECT_LT(queue.jobs(first.id, 1).at(0).updatedAt, queue.jobs(second.id, 1).at(0).updatedAt);
  EXPECT_EQ(engine->calls(), 3);
}

TEST_F(ProcessingQueueTest, FailsAJobThatEndsCancelledWithoutBeingStopped) {
  const Transcript transcript = recording("Cancels itself");
  engine->cancelOnItsOwn();
  engine->open();
  ProcessingQueue queue(setup());
  queue.enqueue(transcript.id);
  ASSERT_TRUE(waitFor(queue, transcript.id, isFailed));
  const ProcessingJob job = queue.jobs().at(0);
  EXPECT_EQ(testing::present(job.failure).code, ProcessingFailure::Code::transcriptionFailed);
  EXPECT_TRUE(job.failureWasSaved);
  EXPECT_EQ(engine->calls(), 1);
}

TEST_F(ProcessingQueueTest, GivesEachStageItsFailure) {
  const Transcript transcript = recording("No pipeline");
  pipelineFailure = TessarynError::configuration("Choose a transcription model first.");
  ProcessingQueue queue(setup());
  queue.enqueue(transcript.id);
  ASSERT_TRUE(waitFor(queue, transcript.id, isFailed));
  ProcessingJob job = queue.jobs().at(0);
  EXPECT_EQ(std::get<processing_status::Failed>(job.status).message, "Choose a transcription model first.");
  EXPECT_EQ(testing::present(job.failure).code, ProcessingFailure::Code::pipelineUnavailable);

  EXPECT_EQ(queue.retry(transcript.id, Uuid::random()), ProcessingRetryOutcome::failureChanged);
  EXPECT_EQ(queue.retry(Uuid::random(), testing::present(job.failure).id), ProcessingRetryOutcome::jobNotFound);
  pipelineFailure.reset();
  engine->open();
  EXPECT_EQ(queue.retry(transcript.id, testing::present(job.failure).id), ProcessingRetryOutcome::queued);
  ASSERT_TRUE(waitFor(queue, transcript.id, isDone));
}

TEST_F(ProcessingQueueTest, ReportsAPendingListThatCannotBeWritten) {
  writeFixtureFile(folder / "blocked", "a file where the queue's folder should be");
  const Transcript transcript = recording("Blocked");
  ProcessingQueueSetup blocked = setup();
  blocked.persistence = ProcessingQueuePersistence(folder / "blocked" / "processing.json");
  ProcessingQueue queue(std::move(blocked));
  queue.enqueue(transcript.id);
  const ProcessingJob job = queue.jobs().at(0);
  ASSERT_TRUE(isFailed(job));
  EXPECT_EQ(std::get<processing_status::Failed>(job.status).message.rfind("Could not save processing queue: ", 0), 0U);
  EXPECT_EQ(testing::present(job.failure).code, ProcessingFailure::Code::queueWriteFailed);
  EXPECT_EQ(engine->calls(), 0);
}

TEST_F(ProcessingQueueTest, RestoresPendingJobsAndSavedFailures) {
  const Transcript waiting = recording("Waiting");
  Transcript live = recording("Still recording");
  live.endedAt.reset();
  store->save(live);
  const Uuid gone = Uuid::random();
  persistence.savePendingIDs({gone, live.id, waiting.id});
  const Transcript failed = recording("Failed before");
  persistence.saveFailure({ProcessingFailure{Uuid::random(), ProcessingFailure::Code::exportFailed}, failed.updatedAt},
                          failed.id);

  ProcessingQueue queue(setup());
  queue.restore();
  EXPECT_EQ(pendingOnDisk(), (std::vector{live.id, waiting.id}));
  const std::vector<ProcessingJob> jobs = queue.jobs();
  ASSERT_EQ(jobs.size(), 2U);
  EXPECT_EQ(jobs[0].id, failed.id);
  EXPECT_TRUE(jobs[0].restoredFailure);
  EXPECT_EQ(jobs[1].id, waiting.id);

  queue.clearFinished();
  EXPECT_EQ(queue.jobs().size(), 1U);
  EXPECT_TRUE(persistence.loadFailures().empty());
}

// A transcript that is there but cannot be read is not taken for gone: its recording stays pending.
TEST_F(ProcessingQueueTest, KeepsPendingATranscriptThatCannotBeReadNow) {
  const Uuid unreadable = Uuid::random();
  std::filesystem::create_directories(store->transcriptFile(unreadable));
  persistence.savePendingIDs({unreadable});
  ProcessingQueue queue(setup());
  queue.restore();
  EXPECT_EQ(pendingOnDisk(), std::vector{unreadable});
  EXPECT_TRUE(queue.jobs().empty());
}

TEST_F(ProcessingQueueTest, GoesStraightToExportAfterAStopDuringExport) {
  // What a process killed during export leaves: the id pending, the processing stage marked done.
  Transcript processed = recording("Processed");
  processed.segments = {Segment{speaker::Me{}, 0, 1, "already transcribed", {}, {}, {}, {}}};
  store->save(processed);
  persistence.savePendingIDs({processed.id});
  writeFixtureFile(persistence.checkpointURL(processed.id), "");

  ProcessingQueue queue(setup());
  queue.restore();
  ASSERT_TRUE(waitFor(queue, processed.id, isDone));
  EXPECT_EQ(engine->calls(), 0);
  EXPECT_EQ(store->load(processed.id).segments, processed.segments);
  EXPECT_EQ(store->load(processed.id).exports.size(), 1U);
}

TEST_F(ProcessingQueueTest, QueuesSpeakerReprocessingOnlyForAFinishedIdleRecording) {
  const Transcript transcript = recording("Reprocess");
  ProcessingQueue queue(setup());
  const auto refusal = [&](const SpeakerAttributionOptions& options) {
    try {
      queue.reprocessSpeakers(transcript.id, options);
    } catch (const TessarynError& error) {
      return error.message();
    }
    return std::string("(queued)");
  };
  EXPECT_EQ(refusal({0, std::nullopt, false}), "A speaker count must be between 1 and 50, or Automatic.");
  EXPECT_TRUE(queue.jobs().empty());
  EXPECT_EQ(refusal({2, std::nullopt, false}), "(queued)");
  ASSERT_TRUE(engine->waitForCalls(1));
  EXPECT_EQ(refusal({2, std::nullopt, false}), "This recording is already processing.");
  EXPECT_TRUE(store->load(transcript.id).speakerReprocessingRequested.value_or(false));

  queue.removePending(transcript.id);
  queue.dropJob(transcript.id);
  EXPECT_EQ(queue.jobs().size(), 1U) << "a running job is neither removed nor dropped";
  queue.pause();
  ASSERT_TRUE(waitFor(queue, transcript.id, isQueued));
  queue.removePending(transcript.id);
  EXPECT_TRUE(queue.jobs().empty());
  EXPECT_TRUE(pendingOnDisk().empty());
}

TEST_F(ProcessingQueueTest, StaysConsistentUnderCallsFromManyThreads) {
  std::vector<Transcript> recordings;
  recordings.reserve(6);
  for (int index = 0; index < 6; ++index) recordings.push_back(recording("Meeting " + std::to_string(index)));
  ProcessingQueue queue(setup());
  engine->open();
  std::vector<std::jthread> callers;
  callers.reserve(4);
  for (int thread = 0; thread < 4; ++thread) {
    callers.emplace_back([&, thread] {
      for (int round = 0; round < 20; ++round) {
        const Transcript& transcript = recordings[(thread + round) % recordings.size()];
        queue.enqueue(transcript.id);
        if (round % 5 == thread) queue.pause();
        if (round % 3 == 0) queue.resume();
        (void)queue.retry(transcript.id, Uuid::random());
        (void)queue.jobs(std::nullopt, 10);
        posted.drain();
      }
    });
  }
  callers.clear();
  queue.resume();
  for (const Transcript& transcript : recordings) EXPECT_TRUE(waitFor(queue, transcript.id, isDone));
  EXPECT_TRUE(drainUntil([&] {
    return !delivered.empty() && std::ranges::all_of(delivered.back(), [](const auto& job) { return isDone(job); });
  })) << "deliveries never go back to an older list";
  EXPECT_EQ(delivered.back().size(), recordings.size());
}

}  // namespace
}  // namespace tessaryn
