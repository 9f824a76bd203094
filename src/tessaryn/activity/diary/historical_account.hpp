#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>

#include "tessaryn/activity/diary/memory.hpp"
#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// An account of an earlier span of time, kept with a day.
struct ActivityHistoricalAccount {
  std::string id;
  std::string text;
  std::optional<ActivityMemory> memory;  ///< The memory behind the account.
  Date observedFrom;
  Date observedBefore;  ///< End of the span, exclusive.

  bool operator==(const ActivityHistoricalAccount&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityHistoricalAccount, (), (id, text, memory, observedFrom, observedBefore))

}  // namespace tessaryn
