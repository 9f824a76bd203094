#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/library/model/track_kind.hpp"
#include "tessaryn/library/setup/setup_screen.hpp"

// The session, track and failure records that the recording status, the action status and the
// capture journal share. They are coded by field name and raw value, and exchanged with the desktop
// application.

namespace tessaryn {

/// Why the recorder cannot record, or an attempt failed.
enum class MacRecordingFailure {
  recoveryInProgress,
  maintenanceInProgress,
  storeUnavailable,
  microphonePermissionDenied,
  noAudioSource,
  transcriptionUnavailable,
  exportFolderMissing,
  capturePermissionDenied,
  captureStartFailed,
  captureStopFailed,
};
BOOST_DESCRIBE_ENUM(MacRecordingFailure, recoveryInProgress, maintenanceInProgress, storeUnavailable,
                    microphonePermissionDenied, noAudioSource, transcriptionUnavailable, exportFolderMissing,
                    capturePermissionDenied, captureStartFailed, captureStopFailed)

/// The setup screen that resolves a failure, or none when no setting does.
std::optional<SetupScreen> setupScreenOf(const std::optional<MacRecordingFailure>& failure);

/// The audio health of one track being recorded.
struct MacRecordingTrack {
  enum class Signal { waitingForBuffers, noBuffers, buffersStopped, quiet, signalDetected };
  BOOST_DESCRIBE_NESTED_ENUM(Signal, waitingForBuffers, noBuffers, buffersStopped, quiet, signalDetected)

  /// How long a track may wait for its first buffer, and how old its last buffer and its last
  /// signal may be, before the track counts as without buffers, stopped or quiet.
  static constexpr double startAllowanceSeconds = 10.0;
  static constexpr double freshSeconds = 5.0;

  TrackKind kind = TrackKind::microphone;
  Signal signal = Signal::waitingForBuffers;
  std::optional<Date> lastBufferAt;
  std::optional<Date> lastSignalAt;

  /// The track as observed at `observedAt`, its signal worked out from the ages of its buffers and
  /// signal; the wait for a first buffer counts from `waitingSince`.
  static MacRecordingTrack observed(TrackKind kind, Date waitingSince, std::optional<Date> lastBufferAt,
                                    std::optional<Date> lastSignalAt, Date observedAt);

  bool operator==(const MacRecordingTrack&) const = default;
};
BOOST_DESCRIBE_STRUCT(MacRecordingTrack, (), (kind, signal, lastBufferAt, lastSignalAt))

/// A recording session as the recorder last observed it.
struct MacRecordingSession {
  Uuid id;
  Date startedAt;
  Date observedAt;
  std::vector<MacRecordingTrack> tracks;  ///< Always written, possibly empty.
};
BOOST_DESCRIBE_STRUCT(MacRecordingSession, (), (id, startedAt, observedAt, tracks))

}  // namespace tessaryn
