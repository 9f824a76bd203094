#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/records/segment.hpp"
#include "tessaryn/activity/records/summary_plan.hpp"

/// Plans the summary of a segment: text already seen in the same window (in this segment or the one
/// it continues) is left out, long captures are cut into parts, and the rest is packed into batches
/// that each fit one model request. The plan's key names exactly this plan, so that stored progress
/// is reused only for it. Characters are user-perceived characters.
namespace tessaryn::ActivitySummaryPlanning {

inline constexpr std::int64_t partCharacters = 1600;
inline constexpr std::int64_t blockOverheadCharacters = 90;
inline constexpr std::int64_t batchCharacters = 3000;
inline constexpr std::int64_t batchBytes = 49152;
/// An earlier segment that ended at most this long before is continued by this one.
inline constexpr double continuationSeconds = 300;
inline constexpr std::size_t keptReferences = 12;  ///< From each end when there are more than 24.
inline constexpr std::int64_t windowTextCharacters = 2000;

/// "activity-summary-v19-": the start of every plan key of this evidence version.
std::string keyPrefix();

/// The plan of a segment; `history` holds the caller's earlier segments.
ActivitySummaryPlan plan(const ActivitySegment& segment, const std::vector<ActivitySegment>& history);

/// The issue keys ("AB-12") of the observations' cleaned evidence, each once, in order of first
/// appearance; observations known to show no main text are skipped.
std::vector<std::string> references(const std::vector<ActivityObservation>& observations);

/// The current text of a window without what repeats the previous one: nothing for identical texts;
/// without the repeated lines of over 23 characters when they made up over 119 characters; else
/// without a common start or end of 120 characters or more, cut at sentence boundaries.
std::string reducedWindowText(std::string_view current, std::string_view previous);

}  // namespace tessaryn::ActivitySummaryPlanning
