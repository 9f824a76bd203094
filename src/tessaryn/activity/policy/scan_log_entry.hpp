#pragma once

#include <boost/describe.hpp>
#include <string>
#include <vector>

#include "tessaryn/activity/blocks/app_diagnostic.hpp"
#include "tessaryn/activity/blocks/capture_diagnostics.hpp"
#include "tessaryn/activity/blocks/capture_reason.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// One line of a log of app checks, for the programs that show recent capture outcomes.
struct ActivityScanLogEntry {
  Uuid id;
  Date checkedAt;
  std::string bundleID;
  std::string appName;
  ActivityCaptureReason reason = ActivityCaptureReason::capturing;
  ActivityCaptureDiagnostics diagnostics;

  /// The log keeps at most this many entries, the newest.
  static constexpr std::size_t maximumEntries = 64;
  /// Entries a day old or older are dropped, and so are those dated more than a minute ahead.
  static constexpr double maximumAgeSeconds = 86400;
  static constexpr double allowedFutureSeconds = 60;

  /// An entry with a new ID, the identity, outcome and time of the check, and the scan diagnostics
  /// of its metrics (the empty diagnostics when there are none).
  static ActivityScanLogEntry from(const ActivityAppDiagnostic& diagnostic);

  /// The entries, in their order, whose diagnostics are valid and whose age at `now` is within
  /// −60 s up to a day (exclusive); of those, the last 64.
  static std::vector<ActivityScanLogEntry> retained(const std::vector<ActivityScanLogEntry>& entries, Date now);

  bool operator==(const ActivityScanLogEntry&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityScanLogEntry, (), (id, checkedAt, bundleID, appName, reason, diagnostics))

}  // namespace tessaryn
