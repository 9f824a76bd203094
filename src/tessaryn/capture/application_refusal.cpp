#include "tessaryn/capture/application_refusal.hpp"

#include "tessaryn/activity/policy/capture_policy.hpp"
#include "tessaryn/capture/text_reader.hpp"

namespace tessaryn::ActivityTextReader {

namespace {

// An entry of the program that names no identifier still says whether it keeps secrets.
std::optional<ActivityCaptureReason> policyRefusalOf(const desktop::ProgramEntry& other) {
  if (other.bundleIdentifier) return ActivityCapturePolicy::classify(*other.bundleIdentifier, other.entry);
  if (ActivityCapturePolicy::keepsSecrets(other.entry)) return ActivityCaptureReason::passwordManager;
  return std::nullopt;
}

bool mayBeReadAs(const desktop::ProgramEntry& other, const ActivityPreferences& preferences) {
  return !other.couldBeTheWindow || (other.bundleIdentifier && preferences.allowsCapture(*other.bundleIdentifier));
}

}  // namespace

std::optional<ActivityCaptureReason> refusalOf(const desktop::FrontApplication& application,
                                               const ActivityPreferences& preferences) {
  const auto bundleID = policyIdentifier(application.bundleIdentifier);
  if (!bundleID) return ActivityCaptureReason::unsupportedApp;
  if (const auto refusal = ActivityCapturePolicy::classify(*bundleID, application.entry)) return refusal;
  for (const auto& other : application.otherEntries) {
    if (const auto refusal = policyRefusalOf(other)) return refusal;
  }
  if (!preferences.allowsCapture(*bundleID)) return ActivityCaptureReason::notSelected;
  for (const auto& other : application.otherEntries) {
    if (!mayBeReadAs(other, preferences)) return ActivityCaptureReason::unsupportedApp;
  }
  return std::nullopt;
}

}  // namespace tessaryn::ActivityTextReader
