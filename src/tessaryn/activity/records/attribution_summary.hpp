#pragma once

#include <optional>
#include <string_view>

#include "tessaryn/activity/records/segment.hpp"
#include "tessaryn/activity/records/summary.hpp"
#include "tessaryn/foundation/core/clock.hpp"

/// The summary of a segment that gives a model nothing to read: no readable text at all, or only
/// the continuation pieces of split blocks. It names the applications that were active and points
/// to the evidence instead of inventing content.
namespace tessaryn::ActivityAttributionSummary {

inline constexpr std::string_view model = "Local app attribution (no model)";

/// The summary for such a segment, generated at the clock's time; nothing for a segment whose raw
/// content has expired, that has no observations, or that a model or the rules can summarise.
std::optional<ActivitySummary> summary(const ActivitySegment& segment, const Clock& clock = systemClock());

}  // namespace tessaryn::ActivityAttributionSummary
