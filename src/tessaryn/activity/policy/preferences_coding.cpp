// Belongs to preferences.hpp: the JSON form of the preferences, in which any key may be missing or null.

#include <boost/describe.hpp>
#include <optional>

#include "tessaryn/activity/policy/preferences.hpp"
#include "tessaryn/foundation/json/coding.hpp"

namespace tessaryn {
namespace {

// The stored form, in which every key may be missing or null.
struct StoredPreferences {
  std::optional<std::vector<std::string>> allowedAppIDs;
  std::optional<bool> captureText;
  std::optional<bool> summarizeLocally;
  std::optional<bool> captureOCR;
  std::optional<bool> captureInteractions;
  std::optional<bool> captureEditableText;
  std::optional<bool> captureClipboard;
  std::optional<bool> captureMyWords;
  std::optional<Date> myWordsSince;
  std::optional<std::vector<std::string>> inputExcludedAppIDs;
  std::optional<bool> automaticallyResume;
  std::optional<bool> captureRequested;
  std::optional<bool> agentAccess;
  std::optional<ActivityStoragePolicy> storage;
  std::optional<ActivityNarrativeSettings> narrative;
  std::optional<bool> narrativeTenMinutes;
};
BOOST_DESCRIBE_STRUCT(StoredPreferences, (),
                      (allowedAppIDs, captureText, summarizeLocally, captureOCR, captureInteractions,
                       captureEditableText, captureClipboard, captureMyWords, myWordsSince, inputExcludedAppIDs,
                       automaticallyResume, captureRequested, agentAccess, storage, narrative, narrativeTenMinutes))

template <class T>
void take(std::optional<T>& stored, T& field) {
  if (stored) field = std::move(*stored);
}

}  // namespace

void writeJSON(json::Value& out, const ActivityPreferences& preferences) {
  out = json::toValue(StoredPreferences{
      preferences.allowedAppIDs, preferences.captureText, preferences.summarizeLocally, preferences.captureOCR,
      preferences.captureInteractions, preferences.captureEditableText, preferences.captureClipboard,
      preferences.captureMyWords, preferences.myWordsSince, preferences.inputExcludedAppIDs,
      preferences.automaticallyResume, preferences.captureRequested, preferences.agentAccess, preferences.storage,
      preferences.narrative, preferences.narrativeTenMinutes});
}

void readJSON(const json::Value& in, ActivityPreferences& preferences) {
  auto stored = json::fromValue<StoredPreferences>(in);
  preferences = ActivityPreferences{};
  take(stored.allowedAppIDs, preferences.allowedAppIDs);
  take(stored.captureText, preferences.captureText);
  take(stored.summarizeLocally, preferences.summarizeLocally);
  take(stored.captureOCR, preferences.captureOCR);
  take(stored.captureInteractions, preferences.captureInteractions);
  take(stored.captureEditableText, preferences.captureEditableText);
  take(stored.captureClipboard, preferences.captureClipboard);
  take(stored.captureMyWords, preferences.captureMyWords);
  preferences.myWordsSince = stored.myWordsSince;
  take(stored.inputExcludedAppIDs, preferences.inputExcludedAppIDs);
  take(stored.automaticallyResume, preferences.automaticallyResume);
  take(stored.captureRequested, preferences.captureRequested);
  take(stored.agentAccess, preferences.agentAccess);
  take(stored.storage, preferences.storage);
  // Settings that would send evidence anywhere but this machine's model are never taken.
  if (stored.narrative && stored.narrative->isValid()) preferences.narrative = std::move(*stored.narrative);
  take(stored.narrativeTenMinutes, preferences.narrativeTenMinutes);
}

}  // namespace tessaryn
