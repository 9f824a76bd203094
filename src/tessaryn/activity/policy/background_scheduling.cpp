#include "tessaryn/activity/policy/background_scheduling.hpp"

#include <algorithm>

namespace tessaryn::ActivityBackgroundScheduling {
namespace {

constexpr std::int64_t slowdownDelaySeconds = 30;
constexpr std::int64_t pauseDelaySeconds = 60;

}  // namespace

std::optional<double> coalescingDelay(std::int64_t backlog, const ActivityStoragePolicy& policy) {
  // The pause threshold is tested first, so thresholds in the wrong order still give a delay.
  if (backlog >= policy.backlogPause) return static_cast<double>(std::max(policy.coalesceSeconds, pauseDelaySeconds));
  if (backlog >= policy.backlogSlowdown) {
    return static_cast<double>(std::max(policy.coalesceSeconds, slowdownDelaySeconds));
  }
  return static_cast<double>(policy.coalesceSeconds);
}

}  // namespace tessaryn::ActivityBackgroundScheduling
