// Belongs to processing_queue_core.hpp: retry, speaker reprocessing, removal of waiting jobs, restore and dropping.

#include <exception>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/processing/processing_queue_core.hpp"
#include "tessaryn/library/speakers/diarization/speaker_reprocessing.hpp"

namespace tessaryn {
namespace {

/// What restoring a pending id learns of its transcript: gone for good (not merely unreadable), or
/// the transcript when it loads.
struct StoredTranscript {
  bool gone = false;
  std::optional<Transcript> transcript;
};

StoredTranscript storedTranscript(TranscriptStore& store, const Uuid& id) {
  try {
    return {false, store.load(id)};
  } catch (const TessarynError& error) {
    return {error.kind() == TessarynError::Kind::notFound, std::nullopt};
  } catch (const std::exception&) {
    return {false, std::nullopt};
  }
}

/// What restoring a failure learns of its transcript: gone for good (not merely unreadable), or
/// its title when it loads.
struct StoredTitle {
  bool gone = false;
  std::optional<std::string> title;
};

StoredTitle storedTitle(TranscriptStore& store, const Uuid& id) {
  try {
    return {false, store.load(id).title};
  } catch (const TessarynError& error) {
    return {error.kind() == TessarynError::Kind::notFound, std::nullopt};
  } catch (const std::exception&) {
    return {false, std::nullopt};
  }
}

/// Deletes a failure record whose transcript is gone; one that stays is tried at the next restore.
bool discardQuietly(const ProcessingQueuePersistence& persistence, const Uuid& id) {
  try {
    persistence.discardFailure(id);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

ProcessingRetryOutcome ProcessingQueue::Core::retry(const Uuid& id, const Uuid& failureID) {
  {
    const std::scoped_lock lock(mutex_);
    ProcessingJob* job = storedJob(id);
    if (!job) return ProcessingRetryOutcome::jobNotFound;
    if (!job->failure || job->failure->id != failureID || isRunningOrPending(id)) {
      return ProcessingRetryOutcome::failureChanged;
    }
    std::optional<Transcript> transcript;
    try {
      transcript = setup.store->load(id);
    } catch (const std::exception&) {
      return ProcessingRetryOutcome::recordingUnavailable;
    }
    if (!transcript->endedAt) return ProcessingRetryOutcome::recordingUnavailable;
    if (!hasCheckpoint(id) && transcript->needsProcessing()) {
      try {
        checkSpeakerReprocessable(*transcript, *setup.store);
      } catch (const std::exception&) {
        return ProcessingRetryOutcome::audioUnavailable;
      }
    }
    if (setup.persistence) {
      const std::optional<Uuid> expected = job->failureWasSaved ? std::optional(failureID) : std::nullopt;
      try {
        if (!setup.persistence->requeue(id, expected)) return ProcessingRetryOutcome::failureChanged;
      } catch (const std::exception&) {
        return ProcessingRetryOutcome::queueWriteFailed;
      }
    }
    addPending(id, transcript->title);
  }
  publishChange();
  return ProcessingRetryOutcome::queued;
}

void ProcessingQueue::Core::reprocessSpeakers(const Uuid& id, const SpeakerAttributionOptions& options) {
  options.validate();
  {
    const std::scoped_lock lock(mutex_);
    if (isRunningOrPending(id)) throw TessarynError::configuration("This recording is already processing.");
    Transcript transcript = setup.store->load(id);
    checkSpeakerReprocessable(transcript, *setup.store);
    transcript.speakerAttribution = options;
    transcript.speakerReprocessingRequested = true;
    removeCheckpoint(id);
    setup.store->save(transcript);
    if (setup.persistence) setup.persistence->requeue(id, std::nullopt);
    addPending(id, transcript.title);
  }
  publishChange();
}

void ProcessingQueue::Core::removePending(const Uuid& id) {
  {
    const std::scoped_lock lock(mutex_);
    const auto found = std::ranges::find(pending_, id);
    if (found == pending_.end()) return;
    pending_.erase(found);
    std::erase_if(storedJobs_, [&](const ProcessingJob& job) { return job.id == id; });
    removeFromPendingFile(id);
  }
  publishChange();
}

void ProcessingQueue::Core::restore() {
  if (!setup.persistence) return;
  if (setup.persistsFailures) restoreFailures();
  for (const Uuid& id : setup.persistence->pendingIDsWithoutFailure()) {
    const StoredTranscript stored = storedTranscript(*setup.store, id);
    if (stored.gone) {  // A transcript that is gone has nothing to process.
      removeFromPendingFile(id);
      continue;
    }
    // One that cannot be read now stays on the list for the next restore.
    if (!stored.transcript) continue;
    // Still being recorded, or waiting for recovery: it stays on the list without a job.
    if (stored.transcript->device != CaptureDevice::imported && !stored.transcript->endedAt) continue;
    enqueue(id, true);
  }
}

void ProcessingQueue::Core::restoreFailures() {
  if (!setup.persistence) return;
  std::vector<ProcessingJob> restored;
  for (const auto& [id, record] : setup.persistence->loadFailures()) {
    const StoredTitle stored = storedTitle(*setup.store, id);
    if (stored.gone) {
      discardQuietly(*setup.persistence, id);
      removeCheckpoint(id);
      continue;
    }
    ProcessingJob job =
        ProcessingJob::make(id, stored.title.value_or(id.text()),
                            processing_status::Failed{std::string(restoredFailureMessage(record.failure.code))});
    job.updatedAt = record.updatedAt;
    job.failure = record.failure;
    job.restoredFailure = true;
    job.failureWasSaved = true;
    restored.push_back(std::move(job));
  }
  if (restored.empty()) return;
  {
    const std::scoped_lock lock(mutex_);
    for (ProcessingJob& job : restored) {
      if (!storedJob(job.id)) storedJobs_.push_back(std::move(job));
    }
  }
  publishChange();
}

bool ProcessingQueue::Core::canDrop(const ProcessingJob& job) {
  if (isActive(job.status)) return false;
  if (!setup.persistsFailures || !job.failure) return true;
  if (setup.persistence) {
    try {
      setup.persistence->discardFailure(job.id);
    } catch (const std::exception&) {  // A record that stays must keep its job in the list.
      return false;
    }
  }
  removeCheckpoint(job.id);
  return true;
}

void ProcessingQueue::Core::clearFinished() {
  bool changed = false;
  {
    const std::scoped_lock lock(mutex_);
    const std::size_t before = storedJobs_.size();
    std::vector<ProcessingJob> kept;
    for (ProcessingJob& job : storedJobs_) {
      if (!canDrop(job)) kept.push_back(std::move(job));
    }
    storedJobs_ = std::move(kept);
    changed = storedJobs_.size() != before;
  }
  if (changed) publishChange();
}

void ProcessingQueue::Core::dropJob(const Uuid& id) {
  bool changed = false;
  {
    const std::scoped_lock lock(mutex_);
    const auto found = std::ranges::find(storedJobs_, id, &ProcessingJob::id);
    if (found != storedJobs_.end() && canDrop(*found)) {
      storedJobs_.erase(found);
      changed = true;
    }
  }
  if (changed) publishChange();
}

}  // namespace tessaryn
