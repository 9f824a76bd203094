#include "tessaryn/activity/policy/protected_focus.hpp"

#include "tessaryn/activity/policy/capture_policy.hpp"

namespace tessaryn::ActivityCapturePolicy {

bool holdsSecret(const ActivityTextNodeInfo& info) {
  if (info.protected_) return true;
  return info.role != ActivityRole::none && isSecureField(info.role, info.subrole);
}

}  // namespace tessaryn::ActivityCapturePolicy
