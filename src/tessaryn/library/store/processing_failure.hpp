#pragma once

#include <boost/describe.hpp>
#include <string_view>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// One occurrence of a failed processing job. A retry names the failure it answers by `id`, so a
/// job that failed again in the meantime is not retried by a stale request.
struct ProcessingFailure {
  /// The stage that failed. Coded by case name; a name this version does not know fails to read.
  enum class Code { queueWriteFailed, pipelineUnavailable, transcriptionFailed, exportFailed, finalizationFailed };
  BOOST_DESCRIBE_NESTED_ENUM(Code, queueWriteFailed, pipelineUnavailable, transcriptionFailed, exportFailed,
                             finalizationFailed)

  Uuid id;  ///< Fresh and random for every failure.
  Code code = Code::queueWriteFailed;

  bool operator==(const ProcessingFailure&) const = default;
};
BOOST_DESCRIBE_STRUCT(ProcessingFailure, (), (id, code))

/// The status text of a job rebuilt from a failure record when the queue is restored. A job that
/// fails while the queue runs carries its error's description instead.
std::string_view restoredFailureMessage(ProcessingFailure::Code code);

/// The content of one failure record file, processing-failures/<UUID>.json.
struct SavedProcessingFailure {
  ProcessingFailure failure;
  Date updatedAt;  ///< The job's `updatedAt` when it failed.

  bool operator==(const SavedProcessingFailure&) const = default;
};
BOOST_DESCRIBE_STRUCT(SavedProcessingFailure, (), (failure, updatedAt))

/// The answer to a request to retry a failed job. Coded by case name.
enum class ProcessingRetryOutcome {
  queued,
  jobNotFound,
  failureChanged,
  recordingUnavailable,
  audioUnavailable,
  queueWriteFailed,
  queueUnavailable,
};
BOOST_DESCRIBE_ENUM(ProcessingRetryOutcome, queued, jobNotFound, failureChanged, recordingUnavailable, audioUnavailable,
                    queueWriteFailed, queueUnavailable)

}  // namespace tessaryn
