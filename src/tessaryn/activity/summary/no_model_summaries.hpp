#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tessaryn/activity/blocks/recall_entry.hpp"
#include "tessaryn/activity/records/segment.hpp"
#include "tessaryn/activity/records/summary.hpp"
#include "tessaryn/activity/records/summary_plan.hpp"
#include "tessaryn/foundation/core/clock.hpp"

/// Summaries made without a language model, and whether a segment needs one at all.
namespace tessaryn::ActivityNoModelSummaries {

inline constexpr std::string_view continuityModel = "Local evidence continuity (no model)";
inline constexpr std::string_view interactionBurstModel = "Local interaction burst (no model)";
inline constexpr std::string_view category = "observed context";
inline constexpr std::size_t maximumContentDetails = 12;
/// Candidates and characters of the trial that decides whether a batch needs a model.
inline constexpr std::size_t trialCandidates = 12;
inline constexpr std::int64_t trialCharacters = 3000;

/// A model is needed for a segment with a legacy observation (one captured before its coverage was
/// classified) or with a batch whose prompt offers a ranked excerpt candidate.
bool needsModel(const ActivitySegment& segment, const ActivitySummaryPlan& plan);

/// The evidence-continuity summary of a segment that needs no model: its content details and
/// recall entries (repeats of the recent entries marked), titled by the last entry, written at the
/// clock's time. It carries no sources yet; the final summary adds them.
ActivitySummary sourceOnlySummary(const ActivitySegment& segment, const ActivitySummaryPlan& plan,
                                  const std::vector<ActivityRecallEntry>& recentEntries, const Clock& clock);

/// For a segment that needs only its app attribution, that summary with zero counters; for one that
/// holds only gestures (no text, no payloads), the interaction-burst summary; else nothing.
std::optional<ActivitySummary> lightweightSummary(const ActivitySegment& segment, const Clock& clock = systemClock());

/// How many model batches a segment still needs: 0 without content; the planned batches not done
/// when stored progress of this evidence version says so; else its parts of 1600 characters, at
/// least 1.
std::int64_t estimatedModelBatches(const ActivitySegment& segment);

}  // namespace tessaryn::ActivityNoModelSummaries
