#pragma once

#include <boost/describe.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "tessaryn/activity/blocks/excerpt_candidate.hpp"

namespace tessaryn {

/// The verdict on one pair of excerpts: the earlier or already accepted one and the candidate
/// being examined.
struct ActivitySemanticComparison {
  std::string firstID;
  std::string secondID;
  /// The second states the same fact without useful additions, or plans what the first reports done.
  bool redundant = false;
  bool secondMoreUseful = false;  ///< The second says more, or adds a useful distinct detail.

  bool operator==(const ActivitySemanticComparison&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivitySemanticComparison, (), (firstID, secondID, redundant, secondMoreUseful))

/// Which excerpts of a batch a summary takes, and which repeat earlier or accepted ones.
struct ActivitySemanticSelectionPlan {
  std::vector<std::string> ids;                    ///< Accepted, in the order of acceptance; at most 4.
  std::vector<std::string> eligibleIDs;            ///< Every ranked candidate that is no duplicate, in ranked order.
  std::vector<std::string> duplicateIDs;           ///< In the order found.
  std::int64_t comparisons = 0;                    ///< Calls of the comparison; 0 to 4.
  std::int64_t rejected = 0;                       ///< Always 0 here.
  std::vector<ActivitySemanticComparison> checks;  ///< One per call, in call order.

  bool operator==(const ActivitySemanticSelectionPlan&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivitySemanticSelectionPlan, (),
                      (ids, eligibleIDs, duplicateIDs, comparisons, rejected, checks))

namespace ActivitySemanticSelection {

inline constexpr std::size_t maximumAccepted = 4;
inline constexpr std::size_t maximumComparisons = 4;
/// Earlier candidates compared against; the first ones, not the last.
inline constexpr std::size_t maximumEarlier = 24;

/// Judges whether the second excerpt repeats the first; in the system an on-device model call.
/// It may block for as long as such a call takes, and may throw.
using Comparison = std::function<ActivitySemanticComparison(
    const ActivityExcerptCandidate& first, const ActivityExcerptCandidate& second, std::stop_token stop)>;

/// Ranks the candidates and accepts at most four that repeat neither the first 24 earlier
/// candidates nor one accepted before; a pair that may repeat is settled by the content rules when
/// they can, and otherwise by `compare`, at most four times, one call at a time. An error of
/// `compare` ends the plan with that error; a stop requested before a call throws `Cancelled`.
ActivitySemanticSelectionPlan plan(const std::vector<ActivityExcerptCandidate>& candidates,
                                   const std::vector<ActivityExcerptCandidate>& earlier, const Comparison& compare,
                                   std::stop_token stop = {});

}  // namespace ActivitySemanticSelection
}  // namespace tessaryn
