#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/blocks/retained_detail.hpp"
#include "tessaryn/activity/records/summary_plan.hpp"

namespace tessaryn {

/// What the requests and folds of one summary read again and again of its planned batches, found
/// once per batch: every fold rebuilds the recall of all batches so far, and every request names
/// the references of the batches done. Results are those of the pure functions they stand for.
class ActivitySummaryBatchFacts {
 public:
  /// The statements (`ActivityRecall::statementDetails`) of each observation of batch `index`.
  const std::vector<std::vector<ActivityRetainedDetail>>& statements(const ActivitySummaryPlan& plan,
                                                                     std::size_t index);

  /// The issue-key references (`ActivitySummaryPlanning::references`) of batch `index`.
  const std::vector<std::string>& references(const ActivitySummaryPlan& plan, std::size_t index);

 private:
  struct Batch {
    std::optional<std::vector<std::vector<ActivityRetainedDetail>>> statements;
    std::optional<std::vector<std::string>> references;
  };

  Batch& batch(const ActivitySummaryPlan& plan, std::size_t index);

  std::string planKey_;
  std::vector<Batch> batches_;
};

}  // namespace tessaryn
