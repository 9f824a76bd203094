#include "tessaryn/activity/policy/capture_policy.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn::ActivityCapturePolicy {
namespace {

// The last three are the keyrings of the Linux desktops.
constexpr auto passwordManagerWords =
    std::to_array<std::string_view>({"1password", "bitwarden", "keychain", "keepass", "lastpass", "dashlane", "enpass",
                                     "seahorse", "kwallet", "gnome.world.secrets"});
constexpr std::string_view productWord = "tessaryn";
constexpr std::string_view signInWindowWord = "loginwindow";

// The desktop's category of password managers, keyrings, encryption and authentication tools.
constexpr std::string_view securityCategory = "Security";
// Words and phrases of an entry that show a keeper of secrets, compared word by word: "one-time
// code" and "One time code" both hold the phrase "one time code".
constexpr auto secretKeeperPhrases = std::to_array<std::string_view>({
    "password",
    "passwords",
    "passphrase",
    "passphrases",
    "passcode",
    "passcodes",
    "keyring",
    "keyrings",
    "keychain",
    "keychains",
    "authenticator",
    "2fa",
    "totp",
    "hotp",
    "one time code",
    "one time codes",
    "two factor",
});

using Words = std::vector<std::string_view>;

bool holdsPhrase(const Words& words, const Words& phrase) {
  return std::search(words.begin(), words.end(), phrase.begin(), phrase.end()) != words.end();
}

bool speaksOfSecrets(std::string_view text) {
  const std::string lower = lowercased(text);
  const Words words = wordsOf(lower, isAlphanumeric);
  return std::any_of(secretKeeperPhrases.begin(), secretKeeperPhrases.end(),
                     [&](std::string_view phrase) { return holdsPhrase(words, wordsOf(phrase, isAlphanumeric)); });
}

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

std::optional<ActivityCaptureReason> classify(std::string_view bundleID,
                                              const std::optional<ActivityApplicationEntry>& entry) {
  if (const auto reason = classify(bundleID)) return reason;
  if (entry && keepsSecrets(*entry)) return ActivityCaptureReason::passwordManager;
  return std::nullopt;
}

bool keepsSecrets(const ActivityApplicationEntry& entry) {
  const auto isSecurity = [](std::string_view category) { return equalsIgnoringCase(category, securityCategory); };
  if (std::any_of(entry.categories.begin(), entry.categories.end(), isSecurity)) return true;
  if (speaksOfSecrets(entry.name) || speaksOfSecrets(entry.genericName) || speaksOfSecrets(entry.comment)) {
    return true;
  }
  return std::any_of(entry.keywords.begin(), entry.keywords.end(), speaksOfSecrets);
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
