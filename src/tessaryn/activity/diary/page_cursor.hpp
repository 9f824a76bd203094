#pragma once

#include <boost/describe.hpp>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// A position in a list ordered by time: the item that a page ended with.
struct ActivityPageCursor {
  Date startedAt;
  Uuid id;

  bool operator==(const ActivityPageCursor&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityPageCursor, (), (startedAt, id))

}  // namespace tessaryn
