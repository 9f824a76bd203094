#include "tessaryn/activity/policy/capture_policy.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "tessaryn/foundation/text/case_mapping.hpp"

namespace tessaryn::ActivityCapturePolicy {
namespace {

constexpr auto passwordManagerWords = std::to_array<std::string_view>(
    {"1password", "bitwarden", "keychain", "keepass", "lastpass", "dashlane", "enpass"});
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

}  // namespace tessaryn::ActivityCapturePolicy
