#include "tessaryn/activity/policy/text_node_info.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "tessaryn/activity/policy/capture_policy.hpp"

namespace tessaryn {
namespace {

constexpr auto inputRoles = std::to_array<std::string_view>({"AXTextField", "AXComboBox", "AXSearchField"});
constexpr std::string_view textAreaRole = "AXTextArea";

bool isInputRole(std::string_view role) {
  return std::find(inputRoles.begin(), inputRoles.end(), role) != inputRoles.end();
}

}  // namespace

bool ActivityTextNodeInfo::isExcluded() const {
  if (hidden || protected_ || editable) return true;
  if (ActivityCapturePolicy::isSecureField(role, subrole)) return true;
  if (isInputRole(role)) return true;
  return role == textAreaRole && !verifiedReadOnly;
}

}  // namespace tessaryn
