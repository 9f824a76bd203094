#include "tessaryn/library/processing/processing_queue.hpp"

#include <algorithm>
#include <filesystem>

#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/foundation/core/merge_sort.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"
#include "tessaryn/library/processing/processing_queue_core.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;

/// The done jobs remembered for `jobs(id, limit)` after they leave the list.
constexpr std::size_t rememberedDoneJobs = 50;

}  // namespace

ProcessingQueue::ProcessingQueue(ProcessingQueueSetup setup)
    : core_(std::make_shared<Core>(std::move(setup))),
      worker_([core = core_](const std::stop_token& stop) { core->runWorker(stop); }) {}

ProcessingQueue::~ProcessingQueue() {
  worker_.request_stop();
  core_->stopRunningJob();
}

std::vector<ProcessingJob> ProcessingQueue::jobs() const { return core_->jobs(); }
std::vector<ProcessingJob> ProcessingQueue::jobs(const std::optional<Uuid>& id, std::int64_t limit) const {
  return core_->jobs(id, limit);
}
void ProcessingQueue::enqueue(const Uuid& id) { core_->enqueue(id, false); }
ProcessingRetryOutcome ProcessingQueue::retry(const Uuid& id, const Uuid& failureID) {
  return core_->retry(id, failureID);
}
void ProcessingQueue::reprocessSpeakers(const Uuid& id, const SpeakerAttributionOptions& options) {
  core_->reprocessSpeakers(id, options);
}
void ProcessingQueue::removePending(const Uuid& id) { core_->removePending(id); }
void ProcessingQueue::restore() { core_->restore(); }
void ProcessingQueue::pause() { core_->pause(); }
void ProcessingQueue::resume() { core_->resume(); }
void ProcessingQueue::clearFinished() { core_->clearFinished(); }
void ProcessingQueue::dropJob(const Uuid& id) { core_->dropJob(id); }

ProcessingQueue::Core::Core(ProcessingQueueSetup queueSetup)
    : setup(std::move(queueSetup)), delivery_(std::make_shared<Delivery>()) {
  delivery_->onChange = setup.onChange;
}

std::vector<ProcessingJob> ProcessingQueue::Core::jobs() const {
  const std::scoped_lock lock(mutex_);
  return storedJobs_;
}

std::vector<ProcessingJob> ProcessingQueue::Core::jobs(const std::optional<Uuid>& id, std::int64_t limit) const {
  const std::scoped_lock lock(mutex_);
  std::vector<ProcessingJob> combined = storedJobs_;
  for (const ProcessingJob& done : completedJobs_) {
    const bool stored = std::ranges::any_of(storedJobs_, [&](const ProcessingJob& job) { return job.id == done.id; });
    if (!stored) combined.push_back(done);
  }
  if (id) std::erase_if(combined, [&](const ProcessingJob& job) { return job.id != *id; });
  mergeSort(combined, [](const ProcessingJob& a, const ProcessingJob& b) { return a.updatedAt > b.updatedAt; });
  combined.resize(std::min(combined.size(), static_cast<std::size_t>(std::max<std::int64_t>(0, limit))));
  return combined;
}

void ProcessingQueue::Core::publishChange() {
  std::uint64_t version = 0;
  std::vector<ProcessingJob> snapshot;
  {
    const std::scoped_lock lock(mutex_);
    version = ++changeVersion_;
    snapshot = storedJobs_;
  }
  if (!setup.post) return;
  setup.post([delivery = delivery_, version, snapshot = std::move(snapshot)] {
    const std::scoped_lock lock(delivery->mutex);
    if (version <= delivery->deliveredVersion) return;  // A newer list was delivered already.
    delivery->deliveredVersion = version;
    if (delivery->onChange) delivery->onChange(snapshot);
  });
}

ProcessingJob* ProcessingQueue::Core::storedJob(const Uuid& id) {
  const auto found = std::ranges::find(storedJobs_, id, &ProcessingJob::id);
  return found == storedJobs_.end() ? nullptr : &*found;
}

bool ProcessingQueue::Core::isRunningOrPending(const Uuid& id) const {
  return running_ == id || std::ranges::find(pending_, id) != pending_.end();
}

void ProcessingQueue::Core::upsertJob(const Uuid& id, const std::optional<std::string>& title, ProcessingStatus status,
                                      std::optional<ProcessingFailure> failure) {
  if (std::holds_alternative<processing_status::Queued>(status)) {
    std::erase_if(completedJobs_, [&](const ProcessingJob& job) { return job.id == id; });
  }
  ProcessingJob* job = storedJob(id);
  if (!job) {
    storedJobs_.push_back(ProcessingJob::make(id, title.value_or(id.text()), std::move(status)));
    storedJobs_.back().failure = failure;
    storedJobs_.back().updatedAt = now();
    return;
  }
  if (title) job->title = *title;
  job->status = std::move(status);
  job->failure = failure;
  job->restoredFailure = false;
  job->failureWasSaved = false;
  job->updatedAt = now();
}

void ProcessingQueue::Core::recordFailure(const Uuid& id, const std::optional<std::string>& title, std::string message,
                                          ProcessingFailure::Code code) {
  const ProcessingFailure failure{Uuid::random(), code};
  upsertJob(id, title, processing_status::Failed{std::move(message)}, failure);
  ProcessingJob* job = storedJob(id);
  // A failure whose record cannot be written is not rebuilt by a restore; its id leaves the list.
  if (setup.persistsFailures && job && saveFailureRecord(*job, failure)) {
    job->failureWasSaved = true;
    return;
  }
  removeFromPendingFile(id);
}

bool ProcessingQueue::Core::saveFailureRecord(const ProcessingJob& job, const ProcessingFailure& failure) const {
  if (!setup.persistence) return false;
  try {
    setup.persistence->saveFailure(SavedProcessingFailure{failure, job.updatedAt}, job.id);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool ProcessingQueue::Core::removeFromPendingFile(const Uuid& id) const {
  if (!setup.persistence) return false;
  const std::scoped_lock lock(ProcessingQueuePersistence::fileLock());
  try {
    setup.persistence->remove(id);
    return true;
  } catch (const std::exception&) {  // The next restore finds the id and its state again.
    return false;
  }
}

void ProcessingQueue::Core::addPending(const Uuid& id, const std::optional<std::string>& title) {
  pending_.push_back(id);
  upsertJob(id, title, processing_status::Queued{}, std::nullopt);
  wake_.notify_all();
}

void ProcessingQueue::Core::updateStatus(const Uuid& id, ProcessingStatus status) {
  {
    const std::scoped_lock lock(mutex_);
    ProcessingJob* job = storedJob(id);
    if (!job || job->status == status) return;
    job->status = std::move(status);
    job->updatedAt = now();
  }
  publishChange();
}

void ProcessingQueue::Core::reportProgress(const Uuid& id, const std::string& line) {
  {
    const std::scoped_lock lock(mutex_);
    ProcessingJob* job = storedJob(id);
    // A late report of a job that already moved on would turn it back into a transcribing one.
    if (running_ != id || !job || !std::holds_alternative<processing_status::Transcribing>(job->status)) return;
    const ProcessingStatus status = processing_status::Transcribing{line};
    if (job->status == status) return;
    job->status = status;
    job->updatedAt = now();
  }
  publishChange();
}

std::optional<std::string> ProcessingQueue::Core::titleOf(const Uuid& id) const {
  try {
    return setup.store->load(id).title;
  } catch (const std::exception&) {  // The job shows its id instead.
    return std::nullopt;
  }
}

bool ProcessingQueue::Core::writePendingEntry(const Uuid& id, const std::optional<std::string>& title) {
  if (!setup.persistence) return true;
  try {
    setup.persistence->requeue(id, std::nullopt);
    return true;
  } catch (const std::exception& error) {
    const ProcessingJob* job = storedJob(id);
    if (!job || !job->failure) {
      recordFailure(id, title, "Could not save processing queue: " + describe(error),
                    ProcessingFailure::Code::queueWriteFailed);
    }
    return false;
  }
}

void ProcessingQueue::Core::enqueue(const Uuid& id, bool resuming) {
  const std::optional<std::string> title = titleOf(id);
  {
    const std::scoped_lock lock(mutex_);
    if (isRunningOrPending(id)) return;
    // A job that is not on the list on disk would be lost by a restart: it does not run either.
    if (writePendingEntry(id, title)) {
      if (!resuming) removeCheckpoint(id);
      addPending(id, title);
    }
  }
  publishChange();
}

void ProcessingQueue::Core::finishJob(const Uuid& id, ProcessingStatus status,
                                      std::optional<ProcessingFailure::Code> code) {
  {
    const std::scoped_lock lock(mutex_);
    auto* failed = std::get_if<processing_status::Failed>(&status);
    if (failed && code) {
      // The marker stays: a retry after a failed export does not process the recording again.
      recordFailure(id, std::nullopt, failed->message, *code);
    } else {
      // While the id stays on the list, the marker stays too: a restore resumes with the export.
      if (removeFromPendingFile(id)) removeCheckpoint(id);
      const bool done = std::holds_alternative<processing_status::Done>(status);
      upsertJob(id, std::nullopt, std::move(status), std::nullopt);
      if (done) {
        std::erase_if(completedJobs_, [&](const ProcessingJob& job) { return job.id == id; });
        completedJobs_.push_back(*storedJob(id));
        if (completedJobs_.size() > rememberedDoneJobs) completedJobs_.pop_front();
      }
    }
    running_.reset();
  }
  publishChange();
}

void ProcessingQueue::Core::requeueAfterCancellation(const Uuid& id) {
  {
    const std::scoped_lock lock(mutex_);
    running_.reset();
    if (std::ranges::find(pending_, id) == pending_.end()) pending_.push_front(id);
    upsertJob(id, std::nullopt, processing_status::Queued{}, std::nullopt);
  }
  publishChange();
}

void ProcessingQueue::Core::pause() {
  std::stop_source running;
  {
    const std::scoped_lock lock(mutex_);
    isPaused_ = true;
    running = jobStop_;
  }
  running.request_stop();
}

void ProcessingQueue::Core::resume() {
  {
    const std::scoped_lock lock(mutex_);
    isPaused_ = false;
  }
  wake_.notify_all();
}

void ProcessingQueue::Core::stopRunningJob() {
  std::stop_source running;
  {
    const std::scoped_lock lock(mutex_);
    running = jobStop_;
  }
  running.request_stop();
  wake_.notify_all();
}

void ProcessingQueue::Core::saveCheckpoint(const Uuid& id) const {
  if (!setup.persistence) return;
  const fs::path marker = setup.persistence->checkpointURL(id);
  fs::create_directories(marker.parent_path());
  writeFileAtomically(marker, "");
}

bool ProcessingQueue::Core::hasCheckpoint(const Uuid& id) const {
  if (!setup.persistence) return false;
  // A checkpoint that cannot be looked for fails the job's stage rather than running it again.
  return entryIsPresent(setup.persistence->checkpointURL(id));
}

void ProcessingQueue::Core::removeCheckpoint(const Uuid& id) const {
  if (!setup.persistence) return;
  std::error_code ignored;
  fs::remove(setup.persistence->checkpointURL(id), ignored);
}

}  // namespace tessaryn
