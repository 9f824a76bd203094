#pragma once

#include <optional>

#include "tessaryn/activity/blocks/capture_metrics.hpp"
#include "tessaryn/activity/blocks/capture_reason.hpp"
#include "tessaryn/activity/records/observation.hpp"
#include "tessaryn/capture/window_context.hpp"

namespace tessaryn {

/// What one read of the front window gives. Not stored.
///
/// | outcome   | observation   | metrics                          | window  |
/// |-----------|---------------|----------------------------------|---------|
/// | refused   | absent        | absent                           | absent  |
/// | metadata  | metadata only | absent                           | absent  |
/// | abandoned | absent        | diagnostics only, or absent      | absent  |
/// | completed | full          | present                          | present |
struct ActivityReadResult {
  std::optional<ActivityObservation> observation{};
  ActivityCaptureReason reason = ActivityCaptureReason::capturing;
  std::optional<ActivityCaptureMetrics> metrics{};
  std::optional<ActivityWindowContext> window{};

  bool operator==(const ActivityReadResult&) const = default;
};

}  // namespace tessaryn
