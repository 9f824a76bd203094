#include "tessaryn/activity/policy/preferences.hpp"

#include <algorithm>

#include "tessaryn/activity/policy/capture_policy.hpp"

namespace tessaryn {
namespace {

bool lists(const std::vector<std::string>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

bool ActivityPreferences::allowsCapture(std::string_view bundleID) const {
  return !bundleID.empty() && lists(allowedAppIDs, bundleID) && !ActivityCapturePolicy::classify(bundleID);
}

bool ActivityPreferences::allowsInputCapture(std::string_view bundleID) const {
  return allowsCapture(bundleID) && !lists(inputExcludedAppIDs, bundleID);
}

}  // namespace tessaryn
