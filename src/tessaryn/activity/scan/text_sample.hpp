#pragma once

#include <optional>
#include <string>

#include "tessaryn/activity/blocks/capture_diagnostics.hpp"
#include "tessaryn/activity/blocks/capture_metrics.hpp"
#include "tessaryn/activity/blocks/text_evidence.hpp"

namespace tessaryn {

/// The result of one walk over a tree of interface nodes. Not stored.
struct ActivityTextSample {
  /// The scan's figures; the collector leaves them out.
  std::optional<ActivityCaptureDiagnostics> diagnostics;
  std::optional<ActivityTextEvidence> evidence;
  std::string text;  ///< The collected text, at most 2000 characters for the scan.
  bool incomplete = false;
  ActivityCaptureMetrics metrics;

  bool operator==(const ActivityTextSample&) const = default;
};

}  // namespace tessaryn
