#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "tessaryn/foundation/core/clock.hpp"
#include "tessaryn/foundation/core/time_zone.hpp"
#include "tessaryn/foundation/os/environment.hpp"

namespace tessaryn {

/// What a cleanup review or apply reads besides the library; tests replace it.
struct CleanupContext {
  const Clock* clock = &systemClock();
  /// For "~" in the export folders of the settings.
  Environment environment = Environment::ofProcess();
  /// The zone meeting notes were rendered in, to tell an exported note that nobody changed.
  TimeZone timeZone = TimeZone::local();
  /// Receives progress lines on the calling thread; must not block for long.
  std::function<void(const std::string& line)> progress;
  std::stop_token stop;
};

}  // namespace tessaryn
