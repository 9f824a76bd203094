#include "tessaryn/activity/evidence/semantic_selection_plan.hpp"

#include <algorithm>
#include <optional>
#include <set>

#include "tessaryn/activity/evidence/content_deduplication.hpp"
#include "tessaryn/activity/evidence/semantic_selection.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"

namespace tessaryn::ActivitySemanticSelection {
namespace {

using ActivityContentDeduplication::Prepared;
using ActivityContentDeduplication::Survivor;

struct Entry {
  const ActivityExcerptCandidate* candidate;
  Prepared prepared;
};

class Planner {
 public:
  Planner(const std::vector<ActivityExcerptCandidate>& earlier, const Comparison& compare, std::stop_token stop)
      : compare_(compare), stop_(std::move(stop)) {
    const std::size_t compared = std::min(earlier.size(), maximumEarlier);
    for (std::size_t index = 0; index < compared; ++index) earlier_.push_back(entryOf(earlier[index]));
  }

  void examine(const ActivityExcerptCandidate& candidate) {
    if (accepted_.size() >= maximumAccepted) return;
    const Entry examined = entryOf(candidate);
    // The pool: the earlier candidates, then those accepted before this examination began.
    const std::size_t acceptedBefore = accepted_.size();
    for (const Entry& entry : earlier_) {
      if (repeats(entry, examined)) return markDuplicate(candidate);
    }
    for (std::size_t index = 0; index < acceptedBefore; ++index) {
      if (repeats(accepted_[index], examined)) return markDuplicate(candidate);
    }
    accepted_.push_back(examined);
  }

  ActivitySemanticSelectionPlan result(const std::vector<ActivityExcerptCandidate>& ranked) const {
    ActivitySemanticSelectionPlan plan;
    for (const Entry& entry : accepted_) plan.ids.push_back(entry.candidate->id);
    const std::set<std::string> duplicates(duplicates_.begin(), duplicates_.end());
    for (const auto& candidate : ranked) {
      if (!duplicates.contains(candidate.id)) plan.eligibleIDs.push_back(candidate.id);
    }
    plan.duplicateIDs = duplicates_;
    plan.checks = checks_;
    plan.comparisons = static_cast<std::int64_t>(checks_.size());
    return plan;
  }

 private:
  static Entry entryOf(const ActivityExcerptCandidate& candidate) { return {&candidate, Prepared::of(candidate)}; }

  void markDuplicate(const ActivityExcerptCandidate& candidate) { duplicates_.push_back(candidate.id); }

  // Whether the examined candidate repeats the pool entry, by the rules or, when they cannot tell
  // and calls are left, by the comparison.
  bool repeats(const Entry& entry, const Entry& examined) {
    if (!mayRepeat(*entry.candidate, *examined.candidate)) return false;
    if (ActivityContentDeduplication::redundancy(entry.prepared, examined.prepared) == Survivor::first) return true;
    if (checks_.size() >= maximumComparisons) return false;
    throwIfCancelled(stop_);
    const ActivitySemanticComparison answer = compare_(*entry.candidate, *examined.candidate, stop_);
    checks_.push_back({.firstID = entry.candidate->id,
                       .secondID = examined.candidate->id,
                       .redundant = answer.redundant,
                       .secondMoreUseful = answer.secondMoreUseful});
    return answer.redundant && !answer.secondMoreUseful;
  }

  const Comparison& compare_;
  std::stop_token stop_;
  std::vector<Entry> earlier_;
  std::vector<Entry> accepted_;
  std::vector<std::string> duplicates_;
  std::vector<ActivitySemanticComparison> checks_;
};

}  // namespace

ActivitySemanticSelectionPlan plan(const std::vector<ActivityExcerptCandidate>& candidates,
                                   const std::vector<ActivityExcerptCandidate>& earlier, const Comparison& compare,
                                   std::stop_token stop) {
  const std::vector<ActivityExcerptCandidate> ranked = rankedCandidates(candidates);
  Planner planner(earlier, compare, std::move(stop));
  for (const auto& candidate : ranked) planner.examine(candidate);
  return planner.result(ranked);
}

}  // namespace tessaryn::ActivitySemanticSelection
