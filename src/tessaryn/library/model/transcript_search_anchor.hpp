#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <string>

#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// The exact place of a search hit in one revision of a stored transcript.
struct TranscriptSearchAnchor {
  Uuid transcriptID;
  std::string revision;       ///< In links, 16 hexadecimal digits.
  std::int64_t message = 0;   ///< The segment's index.
  std::int64_t block = 0;     ///< The content block's index within the segment.
  std::int64_t location = 0;  ///< UTF-16 code units from the start of the segment's text.
  std::int64_t length = 0;    ///< UTF-16 code units.

  bool operator==(const TranscriptSearchAnchor&) const = default;
};
BOOST_DESCRIBE_STRUCT(TranscriptSearchAnchor, (), (transcriptID, revision, message, block, location, length))

}  // namespace tessaryn
