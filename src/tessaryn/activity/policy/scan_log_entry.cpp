#include "tessaryn/activity/policy/scan_log_entry.hpp"

namespace tessaryn {
namespace {

bool isRecent(const ActivityScanLogEntry& entry, Date now) {
  const double age = now - entry.checkedAt;
  return age >= -ActivityScanLogEntry::allowedFutureSeconds && age < ActivityScanLogEntry::maximumAgeSeconds;
}

}  // namespace

ActivityScanLogEntry ActivityScanLogEntry::from(const ActivityAppDiagnostic& diagnostic) {
  ActivityScanLogEntry entry{.id = Uuid::random(),
                             .checkedAt = diagnostic.checkedAt,
                             .bundleID = diagnostic.bundleID,
                             .appName = diagnostic.appName,
                             .reason = diagnostic.reason,
                             .diagnostics = {}};
  if (diagnostic.metrics && diagnostic.metrics->scanDiagnostics)
    entry.diagnostics = *diagnostic.metrics->scanDiagnostics;
  return entry;
}

std::vector<ActivityScanLogEntry> ActivityScanLogEntry::retained(const std::vector<ActivityScanLogEntry>& entries,
                                                                 Date now) {
  std::vector<ActivityScanLogEntry> kept;
  for (const auto& entry : entries) {
    if (entry.diagnostics.isValid() && isRecent(entry, now)) kept.push_back(entry);
  }
  if (kept.size() > maximumEntries) kept.erase(kept.begin(), kept.end() - maximumEntries);
  return kept;
}

}  // namespace tessaryn
