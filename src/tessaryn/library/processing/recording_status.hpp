#pragma once

#include <boost/describe.hpp>
#include <optional>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/processing/capture_journal.hpp"
#include "tessaryn/library/processing/recording_session.hpp"
#include "tessaryn/library/setup/setup_screen.hpp"
#include "tessaryn/library/store/processing_failure.hpp"
#include "tessaryn/library/store/processing_job.hpp"

namespace tessaryn {

/// A snapshot of the recorder for the desktop application. `setupScreen` is worked out from
/// `failure` when the snapshot is made (`observed`); a decoded snapshot keeps the stored one.
struct MacRecordingStatus {
  enum class Phase { idle, starting, recording, stopping, failed };
  BOOST_DESCRIBE_NESTED_ENUM(Phase, idle, starting, recording, stopping, failed)
  using Failure = MacRecordingFailure;
  using Session = MacRecordingSession;
  using Track = MacRecordingTrack;

  Date observedAt;
  Phase phase = Phase::idle;
  bool detectionEnabled = false;
  bool detectionPending = false;
  std::optional<Date> lastDetectionPromptAt;
  std::optional<Session> session;
  std::optional<Session> lastStoppedSession;
  std::optional<MacCaptureAttempt> lastCaptureAttempt;
  std::optional<Failure> failure;
  std::optional<SetupScreen> setupScreen;

  static MacRecordingStatus observed(Date observedAt, Phase phase, bool detectionEnabled, bool detectionPending,
                                     std::optional<Date> lastDetectionPromptAt, std::optional<Session> session,
                                     std::optional<Session> lastStoppedSession, std::optional<Failure> failure,
                                     std::optional<MacCaptureAttempt> lastCaptureAttempt);
};
BOOST_DESCRIBE_STRUCT(MacRecordingStatus, (),
                      (observedAt, phase, detectionEnabled, detectionPending, lastDetectionPromptAt, session,
                       lastStoppedSession, lastCaptureAttempt, failure, setupScreen))

/// One job of the processing queue as the desktop application shows it. `state` follows the job's
/// status and `setupScreen` its failure's code, each on its own, when the record is made (`of`).
struct MacProcessingJobStatus {
  enum class State { queued, transcribing, exporting, savedLocally, exported, failed };
  BOOST_DESCRIBE_NESTED_ENUM(State, queued, transcribing, exporting, savedLocally, exported, failed)

  Uuid id;
  Date updatedAt;
  State state = State::queued;
  std::optional<ProcessingFailure> failure;
  std::optional<SetupScreen> setupScreen;

  static MacProcessingJobStatus of(const ProcessingJob& job);
};
BOOST_DESCRIBE_STRUCT(MacProcessingJobStatus, (), (id, updatedAt, state, failure, setupScreen))

}  // namespace tessaryn
