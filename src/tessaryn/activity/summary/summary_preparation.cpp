#include "tessaryn/activity/summary/summary_preparation.hpp"

#include "tessaryn/activity/summary/no_model_summaries.hpp"
#include "tessaryn/activity/summary/summary_planning.hpp"

namespace tessaryn::ActivitySummaryPreparation {
namespace {

bool resumes(const ActivitySummaryProgress& progress, const ActivitySummaryPlan& plan) {
  return progress.planKey == plan.key && progress.completedBatches > 0 &&
         progress.completedBatches <= static_cast<std::int64_t>(plan.batches.size());
}

}  // namespace

ActivitySummaryWork work(const ActivitySegment& segment, const std::optional<ActivityPriorContext>& priorContext,
                         const std::vector<ActivitySegment>& history,
                         const std::optional<std::vector<ActivityRecallContext>>& preparedHistory, const Clock& clock) {
  ActivitySummaryWork work;
  work.segment = segment;
  work.plan = ActivitySummaryPlanning::plan(segment, history);
  work.recentEntries = preparedHistory ? ActivityRecall::recentEntries(segment, *preparedHistory)
                                       : ActivityRecall::recentEntries(segment, history);
  if (!ActivityNoModelSummaries::needsModel(segment, work.plan)) {
    work.sourceOnlySummary = ActivityNoModelSummaries::sourceOnlySummary(segment, work.plan, work.recentEntries, clock);
  }
  if (segment.summaryProgress && resumes(*segment.summaryProgress, work.plan)) {
    work.progress = segment.summaryProgress;
    work.priorContext = segment.summaryProgress->priorContext;
  } else {
    work.priorContext = priorContext;
  }
  return work;
}

}  // namespace tessaryn::ActivitySummaryPreparation
