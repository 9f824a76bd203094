#pragma once

#include <boost/describe.hpp>
#include <cstdint>

#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// The place of a block among the chunks cut from one over-long piece of text.
struct ActivityTextFragment {
  Uuid blockID;  ///< Shared by the chunks of one piece; not the source block's identity.
  std::int64_t index = 0;
  std::int64_t count = 0;  ///< At least 2 in a valid fragment.

  static constexpr std::int64_t minimumCount = 2;
  static constexpr std::int64_t maximumCount = 65536;

  /// `count` within 2...65536 and `index` within 0...count − 1.
  bool isValid() const;

  bool operator==(const ActivityTextFragment&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityTextFragment, (), (blockID, index, count))

}  // namespace tessaryn
