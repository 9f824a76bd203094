#include "tessaryn/library/processing/recording_session.hpp"

namespace tessaryn {

std::optional<SetupScreen> setupScreenOf(const std::optional<MacRecordingFailure>& failure) {
  if (!failure) return std::nullopt;
  switch (*failure) {
    case MacRecordingFailure::microphonePermissionDenied:
    case MacRecordingFailure::capturePermissionDenied:
    case MacRecordingFailure::captureStartFailed:
      return SetupScreen::permissions;
    case MacRecordingFailure::noAudioSource:
      return SetupScreen::recording;
    case MacRecordingFailure::transcriptionUnavailable:
      return SetupScreen::transcription;
    case MacRecordingFailure::exportFolderMissing:
      return SetupScreen::export_;
    case MacRecordingFailure::recoveryInProgress:
    case MacRecordingFailure::maintenanceInProgress:
    case MacRecordingFailure::storeUnavailable:
    case MacRecordingFailure::captureStopFailed:
      return std::nullopt;
  }
  return std::nullopt;
}

MacRecordingTrack MacRecordingTrack::observed(TrackKind kind, Date waitingSince, std::optional<Date> lastBufferAt,
                                              std::optional<Date> lastSignalAt, Date observedAt) {
  const auto signalOf = [&] {
    if (!lastBufferAt) {
      return observedAt - waitingSince >= startAllowanceSeconds ? Signal::noBuffers : Signal::waitingForBuffers;
    }
    if (observedAt - *lastBufferAt > freshSeconds) return Signal::buffersStopped;
    if (!lastSignalAt) return Signal::quiet;
    return observedAt - *lastSignalAt <= freshSeconds ? Signal::signalDetected : Signal::quiet;
  };
  return MacRecordingTrack{kind, signalOf(), lastBufferAt, lastSignalAt};
}

}  // namespace tessaryn
