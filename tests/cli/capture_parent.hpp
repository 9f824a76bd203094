#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "recorder_executable.hpp"
#include "support/desktop/live_desktop.hpp"
#include "tessaryn/activity/records/recorder_event.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"

namespace tessaryn::testing {

inline const std::string heartbeat = R"({"action":"heartbeat"})";
inline const std::string stop = R"({"action":"stop"})";

/// "start" with preferences that allow the applications given.
inline std::string startAllowing(const std::vector<std::string>& appIDs) {
  std::string listed;
  for (const auto& appID : appIDs) listed += (listed.empty() ? "\"" : ",\"") + appID + "\"";
  return R"({"action":"start","preferences":{"allowedAppIDs":[)" + listed + "]}}";
}

/// "start" with preferences that allow the one application.
inline std::string startAllowing(const std::string& appID) { return startAllowing(std::vector<std::string>{appID}); }

// The parent's side of one capture: it writes commands, keeps the lease alive when asked, and
// reads events.
class Parent {
 public:
  /// On the test desktop (without an environment of its own, or with one that names a display) the
  /// user has just moved the pointer when the recorder starts.
  explicit Parent(const std::optional<ProcessEnvironment>& environment = std::nullopt)
      : session_(startWithTheUserPresent(environment)) {}

  void send(const std::string& line) { session_.writeLine(line, Deadline::after(30)); }
  /// The same, for a line the helper may stop reading halfway: it ends as soon as it knows the line
  /// is too long.
  void sendUnread(const std::string& line) {
    try {
      send(line);
    } catch (const ChildProcessError& error) {
      if (error.kind() != ChildProcessError::Kind::inputClosed) throw;
    }
  }
  /// Bytes as they are, without a newline.
  void sendBytes(const std::string& bytes) { session_.write(bytes, Deadline::after(30)); }

  /// The next event within `seconds`, or nothing when the output ended or the time passed. While
  /// it waits, a heartbeat goes out every two seconds when `heartbeats` is on.
  std::optional<ActivityRecorderEvent> next(double seconds, bool heartbeats = true) {
    const Deadline giveUp = Deadline::after(seconds);
    while (!giveUp.hasPassed()) {
      if (heartbeats && monotonicSeconds() - lastHeartbeat_ >= 2) {
        send(heartbeat);
        lastHeartbeat_ = monotonicSeconds();
      }
      try {
        const double wait = std::min(giveUp.remainingSeconds(), 1.0);
        auto line = session_.readLine(Deadline::after(wait));
        if (!line) return std::nullopt;
        auto event = TessarynJSON::decode<ActivityRecorderEvent>(*line);
        seen_.push_back(event);
        return event;
      } catch (const ChildProcessError& error) {
        if (error.kind() != ChildProcessError::Kind::deadline) throw;
      }
    }
    return std::nullopt;
  }

  /// Reads until an event satisfies `wanted`; answers it, or nothing after `seconds`.
  std::optional<ActivityRecorderEvent> until(const std::function<bool(const ActivityRecorderEvent&)>& wanted,
                                             double seconds = patientSeconds, bool heartbeats = true) {
    const Deadline giveUp = Deadline::after(seconds);
    while (!giveUp.hasPassed()) {
      auto event = next(giveUp.remainingSeconds(), heartbeats);
      if (!event) return std::nullopt;
      if (wanted(*event)) return event;
    }
    return std::nullopt;
  }

  std::optional<ActivityRecorderEvent> untilState(const std::string& state, double seconds = patientSeconds,
                                                  bool heartbeats = true) {
    return until([&](const ActivityRecorderEvent& event) { return event.state == state; }, seconds, heartbeats);
  }

  /// Ends input, reads what is left and answers the exit status; nothing when the helper did not
  /// end by itself.
  std::optional<int> finish() {
    session_.closeInput();
    const Deadline giveUp = Deadline::after(patientSeconds);
    try {
      while (session_.readLine(giveUp)) {
      }
    } catch (const ChildProcessError&) {
      session_.stop();
      return std::nullopt;
    }
    return session_.stop().exitStatus;
  }

  bool isRunning() { return session_.isRunning(); }
  pid_t pid() const { return session_.pid(); }
  const std::vector<ActivityRecorderEvent>& seen() const { return seen_; }
  /// The states told so far, in order, for a failure's message.
  std::string statesSeen() const {
    std::string states;
    for (const auto& event : seen_) {
      if (!event.state.empty()) states += (states.empty() ? "" : ", ") + event.state;
    }
    return states;
  }

 private:
  // The recorder rests once the desktop has had no input for a while: a test that starts it late in
  // a long session would otherwise find the desktop idle and nothing read.
  static ChildProcessSession startWithTheUserPresent(const std::optional<ProcessEnvironment>& environment) {
    if (runsOnTheTestDesktop(environment) && !giveInput()) ADD_FAILURE() << "the test desktop took no input";
    return startCapture(environment);
  }
  static bool runsOnTheTestDesktop(const std::optional<ProcessEnvironment>& environment) {
    return !environment || environment->contains("DISPLAY");
  }

  ChildProcessSession session_;
  double lastHeartbeat_ = monotonicSeconds();
  std::vector<ActivityRecorderEvent> seen_;
};

}  // namespace tessaryn::testing
