#include "tessaryn/activity/policy/capture_policy.hpp"

#include <gtest/gtest.h>

#include "tessaryn/activity/policy/preferences.hpp"

namespace tessaryn {
namespace {

using Reason = ActivityCaptureReason;

TEST(ActivityCapturePolicy, RefusesPasswordManagersThisProductAndTheSignInWindow) {
  const std::pair<const char*, std::optional<Reason>> cases[] = {
      {"", Reason::unsupportedApp},
      {"com.apple.Notes", std::nullopt},
      {"org.KeePassXC.KeePassXC", Reason::passwordManager},
      {"com.example.KEYCHAIN-tool", Reason::passwordManager},
      {"com.1password.1password", Reason::passwordManager},
      {"com.tessaryn.desktop", Reason::recorderApp},
      {"com.tessaryn.bitwarden-bridge", Reason::passwordManager},
      {"com.apple.loginwindow", Reason::recorderApp},
  };
  for (const auto& [bundleID, reason] : cases) EXPECT_EQ(ActivityCapturePolicy::classify(bundleID), reason) << bundleID;
}

TEST(ActivityPreferences, AllowsOnlyListedAppsThatThePolicyAccepts) {
  ActivityPreferences preferences;
  preferences.allowedAppIDs = {"com.apple.Notes", "com.bitwarden.desktop", "", "com.apple.Mail"};
  preferences.inputExcludedAppIDs = {"com.apple.Mail"};
  EXPECT_TRUE(preferences.allowsCapture("com.apple.Notes"));
  EXPECT_TRUE(preferences.allowsInputCapture("com.apple.Notes"));
  EXPECT_FALSE(preferences.allowsCapture("com.apple.notes"));
  EXPECT_FALSE(preferences.allowsCapture("com.bitwarden.desktop"));
  EXPECT_FALSE(preferences.allowsInputCapture("com.bitwarden.desktop"));
  EXPECT_FALSE(preferences.allowsCapture(""));
  EXPECT_TRUE(preferences.allowsCapture("com.apple.Mail"));
  EXPECT_FALSE(preferences.allowsInputCapture("com.apple.Mail"));
}

}  // namespace
}  // namespace tessaryn
