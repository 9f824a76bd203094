// Belongs to processing_queue_core.hpp: the worker of the processing queue and the life of one job.

#include <exception>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/library/processing/processing_queue_core.hpp"

namespace tessaryn {
namespace {

using Code = ProcessingFailure::Code;

/// The sentence a failed job shows: a configuration refusal is already one; anything else is
/// described.
std::string failureMessage(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const TessarynError& failure) {
    if (failure.kind() == TessarynError::Kind::configuration) return failure.message();
    return describe(failure);
  } catch (const std::exception& failure) {
    return describe(failure);
  } catch (...) {
    return describe(error);
  }
}

bool isDestinationFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const TessarynError& failure) {
    return failure.kind() == TessarynError::Kind::destinationFailed;
  } catch (...) {
    return false;
  }
}

}  // namespace

void ProcessingQueue::Core::runWorker(const std::stop_token& stop) {
  while (true) {
    Uuid id;
    std::stop_token jobStop;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, stop, [this] { return !isPaused_ && !pending_.empty(); });
      if (stop.stop_requested()) return;
      id = pending_.front();
      pending_.pop_front();
      running_ = id;
      jobStop_ = std::stop_source();
      jobStop = jobStop_.get_token();
    }
    runJob(id, jobStop);
  }
}

void ProcessingQueue::Core::runJob(const Uuid& id, const std::stop_token& stop) {
  updateStatus(id, processing_status::Transcribing{"Transcribing"});
  std::optional<std::string> location;
  const std::optional<JobFailure> failure = runStages(id, stop, location);
  if (!failure) {
    finishJob(id, processing_status::Done{location}, std::nullopt);
    return;
  }
  // Only a stop that was asked for puts the job back; a job that ends as cancelled on its own
  // would otherwise be retried for ever.
  if (stop.stop_requested()) {
    requeueAfterCancellation(id);
    return;
  }
  finishJob(id, processing_status::Failed{failureMessage(failure->error)}, failure->code);
}

std::optional<ProcessingQueue::Core::JobFailure> ProcessingQueue::Core::runStages(
    const Uuid& id, const std::stop_token& stop, std::optional<std::string>& location) {
  Code stage = Code::pipelineUnavailable;
  try {
    if (setup.beforeJob) setup.beforeJob(stop);
    std::unique_ptr<RecordingPipeline> pipeline;
    try {
      pipeline = setup.makePipeline();
    } catch (...) {
      const std::exception_ptr error = std::current_exception();
      return JobFailure{isDestinationFailure(error) ? Code::exportFailed : Code::pipelineUnavailable, error};
    }
    pipeline->settings.progress = [weak = weak_from_this(), id](const std::string& line) {
      if (const auto core = weak.lock()) core->reportProgress(id, line);
    };
    throwIfCancelled(stop);

    stage = Code::transcriptionFailed;
    if (!hasCheckpoint(id) && setup.store->load(id).needsProcessing()) {
      pipeline->process(id, setup.options(), stop);
      saveCheckpoint(id);
    }
    throwIfCancelled(stop);

    stage = Code::exportFailed;
    updateStatus(id, processing_status::Exporting{});
    const Transcript exported = pipeline->exportTranscript(id, stop);
    throwIfCancelled(stop);

    stage = Code::finalizationFailed;
    pipeline->finishAfterExport(id);
    if (!pipeline->storageOnly() && !exported.exports.empty()) location = exported.exports.back().location;
    return std::nullopt;
  } catch (...) {
    return JobFailure{stage, std::current_exception()};
  }
}

}  // namespace tessaryn
