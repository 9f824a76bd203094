#include "tessaryn/activity/policy/text_node_info.hpp"

#include <algorithm>
#include <array>

#include "tessaryn/activity/policy/capture_policy.hpp"

namespace tessaryn {
namespace {

constexpr auto inputRoles = std::to_array({ActivityRole::textField, ActivityRole::comboBox, ActivityRole::searchField});

bool isInputRole(ActivityRole role) {
  return std::find(inputRoles.begin(), inputRoles.end(), role) != inputRoles.end();
}

}  // namespace

bool ActivityTextNodeInfo::isExcluded() const {
  if (hidden || protected_ || editable) return true;
  if (ActivityCapturePolicy::isSecureField(role, subrole)) return true;
  if (isInputRole(role)) return true;
  return role == ActivityRole::textArea && !verifiedReadOnly;
}

bool ActivityTextNodeInfo::isReadableText() const {
  return ActivityCapturePolicy::isReadableTextRole(role, verifiedReadOnly);
}

}  // namespace tessaryn
