#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/model/speaker_attribution_options.hpp"
#include "tessaryn/library/model/transcript_store.hpp"
#include "tessaryn/library/model/transcription_options.hpp"
#include "tessaryn/library/recording/recording_pipeline.hpp"
#include "tessaryn/library/store/processing_failure.hpp"
#include "tessaryn/library/store/processing_job.hpp"
#include "tessaryn/library/store/processing_queue_persistence.hpp"

namespace tessaryn {

/// What a processing queue is built from.
struct ProcessingQueueSetup {
  std::shared_ptr<TranscriptStore> store;
  /// A fresh pipeline for every job that starts; what it throws fails the job.
  std::function<std::unique_ptr<RecordingPipeline>()> makePipeline;
  /// Run, and waited for, at the start of every job; may be empty.
  std::function<void(std::stop_token)> beforeJob;
  /// The transcription options of every job whose processing stage runs.
  std::function<TranscriptionOptions()> options = [] { return TranscriptionOptions{}; };
  /// Without it the queue writes no file at all.
  std::optional<ProcessingQueuePersistence> persistence;
  bool persistsFailures = false;  ///< Failures are saved as records, and rebuilt by `restore`.
  /// Receives the job list after changes, on the thread that `post` runs work on; a list older than
  /// one already delivered is dropped.
  std::function<void(const std::vector<ProcessingJob>&)> onChange;
  /// Runs work on the owner's main thread, for instance `MainLoop::post`.
  std::function<void(std::function<void()>)> post;
  const Clock* clock = &systemClock();
};

/// Processes recorded transcripts one job at a time: for each a fresh pipeline processes the
/// recording (unless that stage is done or not needed), exports it and applies the audio rule. The
/// pending list, the failures and the finished-processing markers are mirrored in the queue's files,
/// so work survives a restart; docs/formats/queue-files.md describes them.
///
/// What callers may rely on:
/// - Every public member may be called from any thread. One worker thread, owned by the queue,
///   runs the jobs; the queue's lock is never held while a job's stages run.
/// - `pause` asks the running job to stop; it goes back to the front of the queue, its files
///   untouched, and runs again first after `resume`. Only such a stop puts a job back: a job that
///   ends as cancelled for any other reason fails.
/// - Job lists reach `onChange` through `post`, numbered, newest wins; a delivery never refers to
///   the queue, so one that runs after the queue is gone is harmless.
/// - Lock order: the queue's lock, the store's canonical write lock, the queue files' lock.
/// - Destruction stops the running job (which stays pending on disk) and joins the worker.
class ProcessingQueue {
 public:
  explicit ProcessingQueue(ProcessingQueueSetup setup);
  ~ProcessingQueue();
  ProcessingQueue(const ProcessingQueue&) = delete;
  ProcessingQueue& operator=(const ProcessingQueue&) = delete;

  /// The jobs, in the order they were first added.
  std::vector<ProcessingJob> jobs() const;
  /// The jobs and the last 50 done ones, of one id or all, newest first, at most `limit`.
  std::vector<ProcessingJob> jobs(const std::optional<Uuid>& id, std::int64_t limit) const;

  /// Queues a recording; nothing happens when it is running or waiting. A pending list that
  /// cannot be written fails the job ("Could not save processing queue: ...").
  void enqueue(const Uuid& id);
  /// Queues a failed job again when `failureID` is still its failure. Never throws.
  ProcessingRetryOutcome retry(const Uuid& id, const Uuid& failureID);
  /// Stores new speaker options on a finished recording with retained audio and queues it to work
  /// its speakers out again. Throws the refusals of the options and of the recording.
  void reprocessSpeakers(const Uuid& id, const SpeakerAttributionOptions& options);
  /// Takes a waiting job off the queue and the list; a running job stays.
  void removePending(const Uuid& id);
  /// Rebuilds saved failures and pending jobs from the files.
  void restore();
  void pause();
  void resume();
  /// Removes every done and failed job that can go (a failure record that cannot be deleted keeps
  /// its job).
  void clearFinished();
  void dropJob(const Uuid& id);

  class Core;

 private:
  std::shared_ptr<Core> core_;
  std::jthread worker_;
};

}  // namespace tessaryn
