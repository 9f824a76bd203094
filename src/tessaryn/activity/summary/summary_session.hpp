#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "tessaryn/activity/recall/recall_context.hpp"
#include "tessaryn/activity/records/prior_context.hpp"
#include "tessaryn/activity/records/segment.hpp"
#include "tessaryn/activity/records/summary.hpp"
#include "tessaryn/activity/records/summary_progress.hpp"
#include "tessaryn/activity/records/summary_request.hpp"
#include "tessaryn/activity/records/summary_work.hpp"
#include "tessaryn/activity/summary/batch_facts.hpp"
#include "tessaryn/foundation/core/clock.hpp"

namespace tessaryn {

/// Summarises one closed segment in batches. The caller asks for the next request, has it answered
/// by a summariser, hands the answer to `record` and stores the progress it returns in the
/// segment's `summaryProgress`; when no request is left, `finalSummary` gives the summary to store.
/// A later session for the same segment goes on from stored progress of the same plan. A segment
/// that needs no model gets no request and its summary at once.
///
/// An actor: every operation holds the session's lock, so a fold and the following request never
/// interleave. The work is prepared on the first operation and never rebuilt; a session whose
/// segment changes must be replaced.
class ActivitySummarySession {
 public:
  /// Answers one batch request; in the system the "summarize" subcommand. It may block for as long
  /// as a model call takes, and throws to fail the run.
  using Summarizer = std::function<ActivitySummary(const ActivitySummaryRequest& request, std::stop_token stop)>;
  /// Receives each new progress, to be stored with the segment before the next batch.
  using ProgressStore = std::function<void(const ActivitySummaryProgress& progress)>;

  ActivitySummarySession(ActivitySegment segment, std::optional<ActivityPriorContext> priorContext,
                         std::vector<ActivitySegment> history,
                         std::optional<std::vector<ActivityRecallContext>> preparedHistory = std::nullopt,
                         const Clock& clock = systemClock());

  /// Builds the work when it is not built yet.
  void prepare();

  /// The request for the next batch; nothing when no batch is left or no model is needed.
  std::optional<ActivitySummaryRequest> nextRequest();

  /// Folds the answer for the current batch and returns the progress to store; nothing when no
  /// model is needed. After the last batch the progress stays as it is.
  std::optional<ActivitySummaryProgress> record(const ActivitySummary& answer);

  /// The finished summary; nothing while batches are left.
  std::optional<ActivitySummary> finalSummary();

  /// Runs the remaining batches through `summarizer`, one at a time and without holding the lock
  /// while it works, handing each progress to `store`, and returns the final summary. A stop
  /// requested before a batch throws `Cancelled`; an error of the summarizer or the store ends the
  /// run with the progress stored so far. One run at a time.
  std::optional<ActivitySummary> run(const Summarizer& summarizer, const ProgressStore& store,
                                     const std::stop_token& stop = {});

  /// The prepared work, when there is one.
  std::optional<ActivitySummaryWork> work() const;
  void setWork(std::optional<ActivitySummaryWork> work);
  /// Changes the work in place under the session's lock.
  void modifyWork(const std::function<void(std::optional<ActivitySummaryWork>&)>& change);

 private:
  void prepareLocked();

  mutable std::mutex mutex_;
  std::mutex runMutex_;
  const ActivitySegment segment_;
  const std::optional<ActivityPriorContext> priorContext_;
  const std::vector<ActivitySegment> history_;
  const std::optional<std::vector<ActivityRecallContext>> preparedHistory_;
  const Clock& clock_;
  std::optional<ActivitySummaryWork> work_;
  ActivitySummaryBatchFacts facts_;
};

}  // namespace tessaryn
