#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "tessaryn/library/processing/processing_queue.hpp"

namespace tessaryn {

/// The state of a processing queue, shared with the progress handlers of its jobs (which hold it
/// weakly, so a report that arrives after the queue is gone is dropped). Every member that the
/// comments say "with the lock held" expects `mutex` to be locked by the caller; the others take it.
class ProcessingQueue::Core : public std::enable_shared_from_this<ProcessingQueue::Core> {
 public:
  explicit Core(ProcessingQueueSetup setup);

  // The worker.
  void runWorker(const std::stop_token& stop);
  void stopRunningJob();

  // Public operations of the queue.
  std::vector<ProcessingJob> jobs() const;
  std::vector<ProcessingJob> jobs(const std::optional<Uuid>& id, std::int64_t limit) const;
  void enqueue(const Uuid& id, bool resuming);
  ProcessingRetryOutcome retry(const Uuid& id, const Uuid& failureID);
  void reprocessSpeakers(const Uuid& id, const SpeakerAttributionOptions& options);
  void removePending(const Uuid& id);
  void restore();
  void pause();
  void resume();
  void clearFinished();
  void dropJob(const Uuid& id);

  /// A progress line of the job's pipeline: its transcribing text, while it runs and transcribes.
  void reportProgress(const Uuid& id, const std::string& line);

  const ProcessingQueueSetup setup;

 private:
  /// Where a job's stages stand, for the code of a failure.
  struct JobFailure {
    ProcessingFailure::Code code;
    std::exception_ptr error;
  };

  void runJob(const Uuid& id, const std::stop_token& stop);
  std::optional<JobFailure> runStages(const Uuid& id, const std::stop_token& stop,
                                      std::optional<std::string>& location);

  // With the lock held.
  ProcessingJob* storedJob(const Uuid& id);
  bool isRunningOrPending(const Uuid& id) const;
  void upsertJob(const Uuid& id, const std::optional<std::string>& title, ProcessingStatus status,
                 std::optional<ProcessingFailure> failure);
  void recordFailure(const Uuid& id, const std::optional<std::string>& title, std::string message,
                     ProcessingFailure::Code code);
  /// Takes the id off the list on disk; says whether it could.
  bool removeFromPendingFile(const Uuid& id) const;
  bool saveFailureRecord(const ProcessingJob& job, const ProcessingFailure& failure) const;
  bool canDrop(const ProcessingJob& job);
  /// Puts the id on the pending list on disk; when that fails, fails the job unless it has a
  /// failure already, and says false.
  bool writePendingEntry(const Uuid& id, const std::optional<std::string>& title);
  /// Queues the id: on the pending list, as a job with status queued.
  void addPending(const Uuid& id, const std::optional<std::string>& title);

  // Take the lock themselves.
  void publishChange();
  void updateStatus(const Uuid& id, ProcessingStatus status);
  void finishJob(const Uuid& id, ProcessingStatus status, std::optional<ProcessingFailure::Code> code);
  void requeueAfterCancellation(const Uuid& id);
  void restoreFailures();

  // The finished-processing markers; without persistence there are none.
  void saveCheckpoint(const Uuid& id) const;
  bool hasCheckpoint(const Uuid& id) const;
  void removeCheckpoint(const Uuid& id) const;

  std::optional<std::string> titleOf(const Uuid& id) const;
  Date now() const { return setup.clock->now(); }

  /// What deliveries share: they run on the owner's thread after the queue may be gone.
  struct Delivery {
    std::mutex mutex;
    std::uint64_t deliveredVersion = 0;
    std::function<void(const std::vector<ProcessingJob>&)> onChange;
  };
  const std::shared_ptr<Delivery> delivery_;

  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::vector<ProcessingJob> storedJobs_;
  std::deque<ProcessingJob> completedJobs_;
  std::deque<Uuid> pending_;
  std::optional<Uuid> running_;
  bool isPaused_ = false;
  std::stop_source jobStop_;  ///< Fresh for every job.
  std::uint64_t changeVersion_ = 0;
};

}  // namespace tessaryn
