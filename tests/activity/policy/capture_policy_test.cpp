#include "tessaryn/activity/policy/capture_policy.hpp"

#include <gtest/gtest.h>

#include "support/wire_round_trip.hpp"
#include "tessaryn/activity/policy/preferences.hpp"
#include "tessaryn/activity/policy/scan_log_entry.hpp"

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
      {"org.gnome.seahorse.Application", Reason::passwordManager},
      {"org.kde.kwalletmanager5", Reason::passwordManager},
      {"org.gnome.World.Secrets", Reason::passwordManager},
  };
  for (const auto& [bundleID, reason] : cases) EXPECT_EQ(ActivityCapturePolicy::classify(bundleID), reason) << bundleID;
}

// Entries after the desktop's own: a keyring, a password manager and an authenticator whose
// identifiers no word of the identifier list catches, and ordinary applications beside them.
TEST(ActivityCapturePolicy, RefusesApplicationsWhoseDesktopEntryShowsAKeeperOfSecrets) {
  struct Case {
    ActivityApplicationEntry entry;
    bool refused;
    const char* why;
  };
  const Case cases[] = {
      {{.name = "Vault Keeper", .categories = {"Utility", "Security"}}, true, "in the Security category"},
      {{.name = "Safe", .categories = {"GTK", "security"}}, true, "the category in any letter case"},
      {{.name = "Keeper", .comment = "Keep your passwords safe"}, true, "a comment that names passwords"},
      {{.name = "Password Safe"}, true, "a name that names a password"},
      {{.name = "Tresor", .genericName = "Passphrase store"}, true, "a generic name"},
      {{.name = "Locks", .keywords = {"encryption", "Keyring"}}, true, "a keyword"},
      {{.name = "Authenticator", .comment = "Generate two-factor codes"}, true, "an authenticator"},
      {{.name = "Codes", .comment = "One-time codes for your accounts"}, true, "one-time codes"},
      {{.name = "Tokens", .keywords = {"TOTP", "HOTP"}}, true, "one-time password schemes"},
      {{.name = "Document Viewer",
        .genericName = "Document Viewer",
        .comment = "View multi-page documents",
        .keywords = {"pdf", "ps", "postscript", "document", "presentation", "viewer", "evince"},
        .categories = {"GNOME", "GTK", "Office", "Viewer", "Graphics"}},
       false,
       "an ordinary application is read"},
      {{.name = "Passage", .comment = "Read passages aloud; a keyboard and a ring tone"}, false, "words are whole"},
      {{.name = "Erlang", .comment = "The Erlang/OTP shell"}, false, "OTP alone names no one-time code"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ActivityCapturePolicy::keepsSecrets(c.entry), c.refused) << c.why;
    EXPECT_EQ(ActivityCapturePolicy::classify("org.example.App", c.entry),
              c.refused ? std::optional(Reason::passwordManager) : std::nullopt)
        << c.why;
  }
  const ActivityApplicationEntry security{.categories = {"Security"}};
  EXPECT_EQ(ActivityCapturePolicy::classify("", security), Reason::unsupportedApp);
  EXPECT_EQ(ActivityCapturePolicy::classify("org.example.tessaryn", security), Reason::recorderApp);
  EXPECT_EQ(ActivityCapturePolicy::classify("org.example.App", std::nullopt), std::nullopt);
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

TEST(ActivityCapturePolicy, NamesTheRecorderStateByTheFirstRuleThatApplies) {
  using ActivityCapturePolicy::statusWord;
  EXPECT_EQ(statusWord(false, false, 15.0, 500), "heartbeatExpired");
  EXPECT_EQ(statusWord(false, false, 14.9, 500), "suspended");
  EXPECT_EQ(statusWord(false, true, 0, 500), "permissionRequired");
  EXPECT_EQ(statusWord(true, true, 0, 120.0), "idle");
  EXPECT_EQ(statusWord(true, true, 0, 119.9), "eligible");
}

ActivityScanLogEntry entryAt(Date checkedAt) {
  return ActivityScanLogEntry::from(
      ActivityAppDiagnostic::make("com.example.app", "App", Reason::capturing, checkedAt));
}

TEST(ActivityScanLogEntry, TakesTheScanDiagnosticsOfTheCheck) {
  const Date now = Date::fromSecondsSince1970(1.7e9);
  const auto bare = entryAt(now);
  EXPECT_EQ(bare.diagnostics, ActivityCaptureDiagnostics{});
  EXPECT_NE(bare.id, entryAt(now).id);

  ActivityCaptureMetrics metrics;
  metrics.scanDiagnostics = ActivityCaptureDiagnostics{};
  metrics.scanDiagnostics->visitedNodes = 7;
  const auto entry = ActivityScanLogEntry::from(
      ActivityAppDiagnostic::make("com.example.app", "App", Reason::partialText, now, metrics));
  EXPECT_EQ(entry.diagnostics.visitedNodes, 7);
  EXPECT_EQ(entry.reason, Reason::partialText);
  EXPECT_EQ(TessarynJSON::decode<ActivityScanLogEntry>(ActivityWire::encode(entry)), entry);
}

TEST(ActivityScanLogEntry, KeepsTheLastSixtyFourOfTheLastDay) {
  const Date now = Date::fromSecondsSince1970(1.7e9);
  std::vector<ActivityScanLogEntry> entries{entryAt(now + 59), entryAt(now + 61), entryAt(now - 86399.9),
                                            entryAt(now - 86400)};
  entries.push_back(entryAt(now));
  entries.back().diagnostics.visitedNodes = -1;
  const auto kept = ActivityScanLogEntry::retained(entries, now);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], entries[0]);
  EXPECT_EQ(kept[1], entries[2]);

  std::vector<ActivityScanLogEntry> many;
  many.reserve(70);
  for (int index = 0; index < 70; ++index) many.push_back(entryAt(now - index));
  const auto last = ActivityScanLogEntry::retained(many, now);
  ASSERT_EQ(last.size(), 64u);
  EXPECT_EQ(last.front(), many[6]);
  EXPECT_EQ(last.back(), many[69]);
}

}  // namespace
}  // namespace tessaryn
