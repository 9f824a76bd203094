#include "tessaryn/activity/summary/summary_session.hpp"

#include "tessaryn/activity/summary/summary_folding.hpp"
#include "tessaryn/activity/summary/summary_preparation.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"

namespace tessaryn {

ActivitySummarySession::ActivitySummarySession(ActivitySegment segment,
                                               std::optional<ActivityPriorContext> priorContext,
                                               std::vector<ActivitySegment> history,
                                               std::optional<std::vector<ActivityRecallContext>> preparedHistory,
                                               const Clock& clock)
    : segment_(std::move(segment)),
      priorContext_(std::move(priorContext)),
      history_(std::move(history)),
      preparedHistory_(std::move(preparedHistory)),
      clock_(clock) {}

void ActivitySummarySession::prepareLocked() {
  if (!work_) work_ = ActivitySummaryPreparation::work(segment_, priorContext_, history_, preparedHistory_, clock_);
}

void ActivitySummarySession::prepare() {
  const std::lock_guard lock(mutex_);
  prepareLocked();
}

std::optional<ActivitySummaryRequest> ActivitySummarySession::nextRequest() {
  const std::lock_guard lock(mutex_);
  prepareLocked();
  if (!work_) return std::nullopt;
  return ActivitySummaryFolding::nextRequest(*work_, facts_);
}

std::optional<ActivitySummaryProgress> ActivitySummarySession::record(const ActivitySummary& answer) {
  const std::lock_guard lock(mutex_);
  prepareLocked();
  if (!work_) return std::nullopt;
  ActivitySummaryFolding::record(*work_, answer, facts_);
  return work_->progress;
}

std::optional<ActivitySummary> ActivitySummarySession::finalSummary() {
  const std::lock_guard lock(mutex_);
  prepareLocked();
  if (!work_) return std::nullopt;
  return ActivitySummaryFolding::finalSummary(*work_);
}

std::optional<ActivitySummary> ActivitySummarySession::run(const Summarizer& summarizer, const ProgressStore& store,
                                                           const std::stop_token& stop) {
  const std::lock_guard running(runMutex_);
  while (auto request = nextRequest()) {
    throwIfCancelled(stop);
    const ActivitySummary answer = summarizer(*request, stop);
    if (auto progress = record(answer)) store(*progress);
  }
  return finalSummary();
}

std::optional<ActivitySummaryWork> ActivitySummarySession::work() const {
  const std::lock_guard lock(mutex_);
  return work_;
}

void ActivitySummarySession::setWork(std::optional<ActivitySummaryWork> work) {
  const std::lock_guard lock(mutex_);
  work_ = std::move(work);
}

void ActivitySummarySession::modifyWork(const std::function<void(std::optional<ActivitySummaryWork>&)>& change) {
  const std::lock_guard lock(mutex_);
  change(work_);
}

}  // namespace tessaryn
