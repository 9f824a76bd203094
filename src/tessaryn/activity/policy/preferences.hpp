#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/policy/narrative_settings.hpp"
#include "tessaryn/activity/policy/storage_policy.hpp"
#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn::json {
class Value;
}

namespace tessaryn {

/// The user's capture choices, sent inside the "start" command and stored as "preferences.json".
/// Every key may be missing and then takes its default, so an older or partial document loads.
struct ActivityPreferences {
  std::vector<std::string> allowedAppIDs;  ///< Bundle identifiers allowed for capture, compared exactly.
  bool captureText = true;
  bool summarizeLocally = true;
  bool captureOCR = false;
  bool captureInteractions = false;
  bool captureEditableText = false;
  bool captureClipboard = false;
  bool captureMyWords = false;
  std::optional<Date> myWordsSince;
  /// Bundle identifiers whose drafts, clipboard payloads and typed words are never captured.
  std::vector<std::string> inputExcludedAppIDs;
  bool automaticallyResume = false;
  bool captureRequested = false;
  bool agentAccess = false;
  ActivityStoragePolicy storage;
  ActivityNarrativeSettings narrative;
  bool narrativeTenMinutes = false;

  /// Whether the application may be captured: a non-empty identifier that the user allowed and
  /// the capture policy does not refuse.
  bool allowsCapture(std::string_view bundleID) const;
  /// Whether its drafts, clipboard payloads and typed words may be captured as well.
  bool allowsInputCapture(std::string_view bundleID) const;

  bool operator==(const ActivityPreferences&) const = default;
};

/// Every key but an absent `myWordsSince` is written. Reading starts from the defaults; a missing
/// or null key keeps its default, and narrative settings that are not valid become the defaults.
void writeJSON(json::Value& out, const ActivityPreferences& preferences);
void readJSON(const json::Value& in, ActivityPreferences& preferences);

}  // namespace tessaryn
