#pragma once

#include <vector>

#include "tessaryn/activity/records/observation.hpp"
#include "tessaryn/activity/records/summary.hpp"

/// Brings a finished summary to the current form of source attribution: every retained detail and
/// recall entry traced back to the observations that support it and labelled with its document,
/// content and interaction entries told apart, title and text rebuilt from the entries without a
/// model, and the segment's work contexts attached. A summary already attributed keeps its texts.
namespace tessaryn::ActivitySourceAttribution {

inline constexpr std::int64_t currentAttributionVersion = 2;
inline constexpr std::int64_t workContextVersion = 1;

/// The attributed summary of a segment; `observations` are the segment's, in time order.
ActivitySummary summary(ActivitySummary summary, const std::vector<ActivityObservation>& observations);

}  // namespace tessaryn::ActivitySourceAttribution
