#include "tessaryn/library/model/detection_config.hpp"

#include <optional>

#include "tessaryn/foundation/json/coding.hpp"

namespace tessaryn {
namespace {

// The stored forms, in which every key may be missing or null.

struct StoredStopGuard {
  std::optional<bool> enabled;
  std::optional<std::int64_t> idleMinutes;
  std::optional<std::int64_t> autoStopMinutes;
  std::optional<std::int64_t> snoozeMinutes;
  std::optional<std::int64_t> maxDurationMinutes;
  std::optional<bool> stopOnSleep;
  std::optional<bool> stopOnLock;
  std::optional<bool> stopWhenCallEnds;
  std::optional<std::int64_t> endOfCallGraceSeconds;
};
BOOST_DESCRIBE_STRUCT(StoredStopGuard, (),
                      (enabled, idleMinutes, autoStopMinutes, snoozeMinutes, maxDurationMinutes, stopOnSleep,
                       stopOnLock, stopWhenCallEnds, endOfCallGraceSeconds))

struct StoredDetection {
  std::optional<bool> enabled;
  std::optional<bool> microphoneActivity;
  std::optional<bool> meetingAppWindows;
  std::optional<bool> autoRecord;
  std::optional<bool> calendar;
  std::optional<std::int64_t> calendarLeadMinutes;
  std::optional<std::int64_t> cooldownMinutes;
  std::optional<bool> promptPanel;
  std::optional<StopGuardConfig> stopGuard;
};
BOOST_DESCRIBE_STRUCT(StoredDetection, (),
                      (enabled, microphoneActivity, meetingAppWindows, autoRecord, calendar, calendarLeadMinutes,
                       cooldownMinutes, promptPanel, stopGuard))

template <class T>
void take(const std::optional<T>& stored, T& field) {
  if (stored) field = *stored;
}

}  // namespace

void writeJSON(json::Value& out, const StopGuardConfig& config) {
  out = json::toValue(StoredStopGuard{config.enabled, config.idleMinutes, config.autoStopMinutes, config.snoozeMinutes,
                                      config.maxDurationMinutes, config.stopOnSleep, config.stopOnLock,
                                      config.stopWhenCallEnds, config.endOfCallGraceSeconds});
}

void readJSON(const json::Value& in, StopGuardConfig& config) {
  const auto stored = json::fromValue<StoredStopGuard>(in);
  config = StopGuardConfig{};
  take(stored.enabled, config.enabled);
  take(stored.idleMinutes, config.idleMinutes);
  take(stored.autoStopMinutes, config.autoStopMinutes);
  take(stored.snoozeMinutes, config.snoozeMinutes);
  take(stored.maxDurationMinutes, config.maxDurationMinutes);
  take(stored.stopOnSleep, config.stopOnSleep);
  take(stored.stopOnLock, config.stopOnLock);
  take(stored.stopWhenCallEnds, config.stopWhenCallEnds);
  take(stored.endOfCallGraceSeconds, config.endOfCallGraceSeconds);
}

void writeJSON(json::Value& out, const DetectionConfig& config) {
  out = json::toValue(StoredDetection{config.enabled, config.microphoneActivity, config.meetingAppWindows,
                                      config.autoRecord, config.calendar, config.calendarLeadMinutes,
                                      config.cooldownMinutes, config.promptPanel, config.stopGuard});
}

void readJSON(const json::Value& in, DetectionConfig& config) {
  const auto stored = json::fromValue<StoredDetection>(in);
  config = DetectionConfig{};
  take(stored.enabled, config.enabled);
  take(stored.microphoneActivity, config.microphoneActivity);
  take(stored.meetingAppWindows, config.meetingAppWindows);
  take(stored.autoRecord, config.autoRecord);
  take(stored.calendar, config.calendar);
  take(stored.calendarLeadMinutes, config.calendarLeadMinutes);
  take(stored.cooldownMinutes, config.cooldownMinutes);
  take(stored.promptPanel, config.promptPanel);
  take(stored.stopGuard, config.stopGuard);
}

}  // namespace tessaryn
