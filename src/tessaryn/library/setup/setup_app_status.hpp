#pragma once

#include <boost/describe.hpp>
#include <map>
#include <optional>
#include <string>

#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

// What the desktop application reports for its setup screens. It fills these in; this library only
// carries them, so they have coding but no rules and no equality.

/// One check for system audio.
struct SetupAudioCheck {
  bool detected = false;
  Date checkedAt;
};
BOOST_DESCRIBE_STRUCT(SetupAudioCheck, (), (detected, checkedAt))

/// The permission and capture status of the desktop application. The three status texts are the
/// application's own words.
struct SetupAppStatus {
  std::string microphone;
  std::optional<SetupAudioCheck> systemAudioCheck;
  std::string notifications;
  std::string calendar;
  bool meetingWindowTitles = false;
  std::optional<std::map<std::string, bool>> activityPermissions;  ///< True for each granted permission.
  bool activityCaptureRunning = false;
};
BOOST_DESCRIBE_STRUCT(SetupAppStatus, (),
                      (microphone, systemAudioCheck, notifications, calendar, meetingWindowTitles, activityPermissions,
                       activityCaptureRunning))

}  // namespace tessaryn
