#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <string>

#include "tessaryn/foundation/core/bytes.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// One transport chunk of a piece of the user's own typed, pasted or dictated words, sent in a
/// "words" event. The chunks of one piece share its `id` and are ordered by `index`.
struct MyWordsPart {
  Uuid id;
  Date timestamp;
  std::string appID;
  std::int64_t index = 0;
  std::int64_t count = 0;
  Bytes data;

  bool operator==(const MyWordsPart&) const = default;
};
BOOST_DESCRIBE_STRUCT(MyWordsPart, (), (id, timestamp, appID, index, count, data))

}  // namespace tessaryn
