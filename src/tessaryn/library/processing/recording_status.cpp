#include "tessaryn/library/processing/recording_status.hpp"

#include <variant>

namespace tessaryn {
namespace {

using State = MacProcessingJobStatus::State;

State stateOf(const ProcessingStatus& status) {
  struct Visitor {
    State operator()(const processing_status::Transcribing&) const { return State::transcribing; }
    State operator()(const processing_status::Done& done) const {
      return done.location ? State::exported : State::savedLocally;
    }
    State operator()(const processing_status::Failed&) const { return State::failed; }
    State operator()(const processing_status::Queued&) const { return State::queued; }
    State operator()(const processing_status::Exporting&) const { return State::exporting; }
  };
  return std::visit(Visitor{}, status);
}

std::optional<SetupScreen> setupScreenOf(const std::optional<ProcessingFailure>& failure) {
  if (!failure) return std::nullopt;
  switch (failure->code) {
    case ProcessingFailure::Code::pipelineUnavailable:
    case ProcessingFailure::Code::transcriptionFailed:
      return SetupScreen::transcription;
    case ProcessingFailure::Code::exportFailed:
      return SetupScreen::export_;
    case ProcessingFailure::Code::queueWriteFailed:
    case ProcessingFailure::Code::finalizationFailed:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

MacRecordingStatus MacRecordingStatus::observed(Date observedAt, Phase phase, bool detectionEnabled,
                                                bool detectionPending, std::optional<Date> lastDetectionPromptAt,
                                                std::optional<Session> session,
                                                std::optional<Session> lastStoppedSession,
                                                std::optional<Failure> failure,
                                                std::optional<MacCaptureAttempt> lastCaptureAttempt) {
  return MacRecordingStatus{observedAt,
                            phase,
                            detectionEnabled,
                            detectionPending,
                            lastDetectionPromptAt,
                            std::move(session),
                            std::move(lastStoppedSession),
                            std::move(lastCaptureAttempt),
                            failure,
                            tessaryn::setupScreenOf(failure)};
}

MacProcessingJobStatus MacProcessingJobStatus::of(const ProcessingJob& job) {
  return MacProcessingJobStatus{job.id, job.updatedAt, stateOf(job.status), job.failure, setupScreenOf(job.failure)};
}

}  // namespace tessaryn
