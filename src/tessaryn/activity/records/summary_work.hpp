#pragma once

#include <optional>
#include <vector>

#include "tessaryn/activity/blocks/recall_entry.hpp"
#include "tessaryn/activity/records/prior_context.hpp"
#include "tessaryn/activity/records/segment.hpp"
#include "tessaryn/activity/records/summary.hpp"
#include "tessaryn/activity/records/summary_plan.hpp"
#include "tessaryn/activity/records/summary_progress.hpp"

namespace tessaryn {

/// The prepared work of one summary that a session folds answers into. Only `progress` changes
/// after preparation. Not stored.
struct ActivitySummaryWork {
  ActivitySegment segment;
  ActivitySummaryPlan plan;
  std::optional<ActivitySummaryProgress> progress;
  std::optional<ActivityPriorContext> priorContext;
  std::vector<ActivityRecallEntry> recentEntries;
  /// Present exactly when the segment needs no model.
  std::optional<ActivitySummary> sourceOnlySummary;
};

}  // namespace tessaryn
