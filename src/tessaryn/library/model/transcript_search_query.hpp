#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// The arguments of a transcript search, sent to the add-on as they are.
struct TranscriptSearchQuery {
  std::string query;
  std::string scope;  ///< "meetings", "chats" or "all".
  std::optional<std::string> source;
  std::optional<Date> from;
  std::optional<Date> before;
  bool includeTools = false;
  bool includeReviews = false;  ///< Internal review chats may match.
  std::int64_t limit = 0;

  bool operator==(const TranscriptSearchQuery&) const = default;
};
BOOST_DESCRIBE_STRUCT(TranscriptSearchQuery, (),
                      (query, scope, source, from, before, includeTools, includeReviews, limit))

}  // namespace tessaryn
