#include "tessaryn/activity/policy/capture_intent.hpp"

namespace tessaryn {
namespace {

std::int64_t resumeThreshold(ActivityCaptureIntent::Resource resource, const ActivityStoragePolicy& policy) {
  switch (resource) {
    case ActivityCaptureIntent::Resource::backlog:
      return policy.backlogSlowdown;
    case ActivityCaptureIntent::Resource::storage:
      return policy.backlogPause;
  }
  return 0;
}

}  // namespace

ActivityCaptureIntent ActivityCaptureIntent::make(bool requested, bool allowed) {
  return {.requested = requested && allowed, .resource = std::nullopt};
}

void ActivityCaptureIntent::request() {
  requested = true;
  resource.reset();
}

void ActivityCaptureIntent::clear() {
  requested = false;
  resource.reset();
}

bool ActivityCaptureIntent::mayResume(bool enabled, bool blocked, std::int64_t count,
                                      const ActivityStoragePolicy& policy) const {
  if (!enabled || !requested || blocked || !resource) return false;
  return count < resumeThreshold(*resource, policy);
}

}  // namespace tessaryn
