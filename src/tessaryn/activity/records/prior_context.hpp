#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <string>
#include <string_view>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// Background from the newest related earlier segment, given to a summary.
struct ActivityPriorContext {
  Uuid segmentID;
  Date endedAt;
  std::string text;

  static constexpr std::int64_t maximumTextCharacters = 600;

  /// The context with its text cut to its first 600 characters; decoding keeps any length.
  static ActivityPriorContext make(const Uuid& segmentID, Date endedAt, std::string_view text);

  bool operator==(const ActivityPriorContext&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityPriorContext, (), (segmentID, endedAt, text))

}  // namespace tessaryn
