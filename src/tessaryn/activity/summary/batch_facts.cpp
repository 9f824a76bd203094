#include "tessaryn/activity/summary/batch_facts.hpp"

#include "tessaryn/activity/recall/recall_entries.hpp"
#include "tessaryn/activity/summary/summary_planning.hpp"

namespace tessaryn {

ActivitySummaryBatchFacts::Batch& ActivitySummaryBatchFacts::batch(const ActivitySummaryPlan& plan, std::size_t index) {
  // Facts found for another plan say nothing about this one.
  if (planKey_ != plan.key || batches_.size() != plan.batches.size()) {
    planKey_ = plan.key;
    batches_.assign(plan.batches.size(), Batch{});
  }
  return batches_.at(index);
}

const std::vector<std::vector<ActivityRetainedDetail>>& ActivitySummaryBatchFacts::statements(
    const ActivitySummaryPlan& plan, std::size_t index) {
  Batch& facts = batch(plan, index);
  if (!facts.statements) {
    facts.statements.emplace();
    for (const auto& observation : plan.batches[index]) {
      facts.statements->push_back(ActivityRecall::statementDetails(observation));
    }
  }
  return *facts.statements;
}

const std::vector<std::string>& ActivitySummaryBatchFacts::references(const ActivitySummaryPlan& plan,
                                                                      std::size_t index) {
  Batch& facts = batch(plan, index);
  if (!facts.references) facts.references = ActivitySummaryPlanning::references(plan.batches[index]);
  return *facts.references;
}

}  // namespace tessaryn
