#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "tessaryn/activity/records/prior_context.hpp"
#include "tessaryn/activity/records/summary.hpp"

namespace tessaryn {

/// The state of a summary made in batches, stored with its segment between batches.
struct ActivitySummaryProgress {
  std::string planKey;
  std::int64_t completedBatches = 0;
  ActivitySummary summary;  ///< After the last folded batch; it carries no processing record.
  std::optional<ActivityPriorContext> priorContext;
  bool modelInputReduced = false;
  std::int64_t omittedCharacters = 0;
  std::optional<std::int64_t> plannedBatches;

  bool operator==(const ActivitySummaryProgress&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivitySummaryProgress, (),
                      (planKey, completedBatches, summary, priorContext, modelInputReduced, omittedCharacters,
                       plannedBatches))

}  // namespace tessaryn
