#pragma once

#include <boost/describe.hpp>
#include <cstdint>

namespace tessaryn::json {
class Value;
}

namespace tessaryn {

// Meeting detection and the stop guard, as the settings group "meetingDetection" or the legacy
// file "detection.json" holds them. Every key is optional when read: a missing or null key takes
// the initialiser below, a present value of another type fails. Every key is always written.

/// When a recording that has run on is stopped or the user reminded.
struct StopGuardConfig {
  bool enabled = true;
  std::int64_t idleMinutes = 10;
  std::int64_t autoStopMinutes = 10;
  std::int64_t snoozeMinutes = 15;
  std::int64_t maxDurationMinutes = 240;
  bool stopOnSleep = true;
  bool stopOnLock = false;
  bool stopWhenCallEnds = true;
  std::int64_t endOfCallGraceSeconds = 90;

  bool operator==(const StopGuardConfig&) const = default;
};
BOOST_DESCRIBE_STRUCT(StopGuardConfig, (),
                      (enabled, idleMinutes, autoStopMinutes, snoozeMinutes, maxDurationMinutes, stopOnSleep,
                       stopOnLock, stopWhenCallEnds, endOfCallGraceSeconds))

/// How meetings are noticed and what happens then. No range applies to the numbers.
struct DetectionConfig {
  bool enabled = true;
  bool microphoneActivity = false;
  bool meetingAppWindows = true;
  bool autoRecord = false;
  bool calendar = true;
  std::int64_t calendarLeadMinutes = 2;
  std::int64_t cooldownMinutes = 30;
  bool promptPanel = true;
  StopGuardConfig stopGuard;

  bool operator==(const DetectionConfig&) const = default;
};
BOOST_DESCRIBE_STRUCT(DetectionConfig, (),
                      (enabled, microphoneActivity, meetingAppWindows, autoRecord, calendar, calendarLeadMinutes,
                       cooldownMinutes, promptPanel, stopGuard))

void writeJSON(json::Value& out, const StopGuardConfig& config);
void readJSON(const json::Value& in, StopGuardConfig& config);
void writeJSON(json::Value& out, const DetectionConfig& config);
void readJSON(const json::Value& in, DetectionConfig& config);

}  // namespace tessaryn
