#pragma once

#include <optional>
#include <vector>

#include "tessaryn/activity/recall/recall_context.hpp"
#include "tessaryn/activity/records/prior_context.hpp"
#include "tessaryn/activity/records/segment.hpp"
#include "tessaryn/activity/records/summary_work.hpp"
#include "tessaryn/foundation/core/clock.hpp"

namespace tessaryn::ActivitySummaryPreparation {

/// The work of one segment summary: its plan, the recall entries of related earlier segments, the
/// summary made without a model when none is needed, and stored progress of the same plan (with the
/// prior context it was made with) when the segment carries some that is neither empty nor past
/// the plan's end.
ActivitySummaryWork work(const ActivitySegment& segment, const std::optional<ActivityPriorContext>& priorContext,
                         const std::vector<ActivitySegment>& history,
                         const std::optional<std::vector<ActivityRecallContext>>& preparedHistory,
                         const Clock& clock = systemClock());

}  // namespace tessaryn::ActivitySummaryPreparation
