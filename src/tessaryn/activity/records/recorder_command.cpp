#include "tessaryn/activity/records/recorder_command.hpp"

#include <algorithm>

namespace tessaryn {

std::optional<double> ActivityRecorderCommand::clampedCaptureInterval() const {
  if (!captureInterval) return std::nullopt;
  return std::clamp(*captureInterval, minimumCaptureInterval, maximumCaptureInterval);
}

bool ActivityRecorderCommand::renewsLease() const { return action == start || action == heartbeat; }

}  // namespace tessaryn
