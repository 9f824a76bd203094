#include "tessaryn/activity/policy/capture_policy.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "tessaryn/foundation/text/case_mapping.hpp"

namespace tessaryn::ActivityCapturePolicy {
namespace {

// The last three are the keyrings of the Linux desktops.
constexpr auto passwordManagerWords =
    std::to_array<std::string_view>({"1password", "bitwarden", "keychain", "keepass", "lastpass", "dashlane", "enpass",
                                     "seahorse", "kwallet", "gnome.world.secrets"});
constexpr std::string_view productWord = "tessaryn";
constexpr std::string_view signInWindowWord = "loginwindow";

}  // namespace

// Password managers are tested first, so an identifier that also names this product is refused as
// a password manager.
std::optional<ActivityCaptureReason> classify(std::string_view bundleID) {
  const std::string id = lowercased(bundleID);
  if (id.empty()) return ActivityCaptureReason::unsupportedApp;
  const auto contains = [&](std::string_view word) { return id.find(word) != std::string::npos; };
  if (std::any_of(passwordManagerWords.begin(), passwordManagerWords.end(), contains)) {
    return ActivityCaptureReason::passwordManager;
  }
  if (contains(productWord) || contains(signInWindowWord)) return ActivityCaptureReason::recorderApp;
  return std::nullopt;
}

std::string_view statusWord(bool trusted, bool sessionActive, double heartbeatAgeSeconds,
                            double secondsSinceLastInput) {
  if (heartbeatAgeSeconds >= heartbeatExpirySeconds) return "heartbeatExpired";
  if (!sessionActive) return "suspended";
  if (!trusted) return "permissionRequired";
  if (secondsSinceLastInput >= idleSeconds) return "idle";
  return "eligible";
}

bool isReadableTextRole(ActivityRole role, bool verifiedReadOnly) {
  if (role == ActivityRole::staticText) return true;
  return role == ActivityRole::textArea && verifiedReadOnly;
}

bool isSecureField(ActivityRole role, ActivitySubrole subrole) {
  return role == ActivityRole::none || role == ActivityRole::secureTextField ||
         subrole == ActivitySubrole::secureTextField;
}

bool isVerifiedReadOnly(ActivityRole role, std::optional<bool> editable, std::optional<bool> valueSettable) {
  return role == ActivityRole::textArea && editable == false && valueSettable == false;
}

}  // namespace tessaryn::ActivityCapturePolicy
