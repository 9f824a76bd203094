#pragma once

#include <optional>
#include <string_view>

namespace tessaryn {

/// The long-running work of the desktop application that may keep it from quitting.
struct AppWorkInProgress {
  bool recordingActive = false;
  bool recordingPending = false;  ///< Refused with the same sentence as an active recording.
  bool processingRecording = false;
  bool voiceSetupRunning = false;
  bool storageMaintenanceRunning = false;
  bool recoveringRecordings = false;
  bool activityUnsaved = false;  ///< Activity observations have not been saved.
};

namespace AppTerminationPolicy {

/// Nothing when the application may quit now; otherwise the one sentence that tells the user why
/// not and what to do, for the most pressing work in progress. Recordings come first, then their
/// recovery, their processing, voice setup, storage maintenance and unsaved activity.
std::optional<std::string_view> quitRefusal(const AppWorkInProgress& work);

}  // namespace AppTerminationPolicy

}  // namespace tessaryn
