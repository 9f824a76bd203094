#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/activity/policy/preferences.hpp"

namespace tessaryn {

/// One line that the parent writes on the capture helper's standard input.
struct ActivityRecorderCommand {
  static constexpr std::string_view start = "start";
  static constexpr std::string_view heartbeat = "heartbeat";
  static constexpr std::string_view stop = "stop";

  /// With "start": true starts only the capture of the user's own words.
  std::optional<bool> wordsOnly;
  std::string action;  ///< "start", "heartbeat" or "stop"; any other text only applies the options.
  std::optional<ActivityPreferences> preferences;  ///< "start" acts only when they are present.
  std::optional<bool> processingBusy;              ///< Whether the parent is busy processing.
  std::optional<double> captureInterval;           ///< The minimum sampling interval in seconds.

  static constexpr double minimumCaptureInterval = 2;
  static constexpr double maximumCaptureInterval = 120;

  /// `captureInterval` clamped to 2...120 seconds, when present.
  std::optional<double> clampedCaptureInterval() const;
  /// Whether the action renews the heartbeat lease: "start" and "heartbeat".
  bool renewsLease() const;

  bool operator==(const ActivityRecorderCommand&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityRecorderCommand, (), (wordsOnly, action, preferences, processingBusy, captureInterval))

}  // namespace tessaryn
