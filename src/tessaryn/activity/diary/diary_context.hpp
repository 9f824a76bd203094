#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <string>

#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// The previous diary window's text, given to a synthesis as background only. The record keeps any
/// length; the syntheses take at most 6000 characters.
struct ActivityDiaryContext {
  std::string id;        ///< The diary the text comes from.
  std::string revision;  ///< Echoed as the answer's `contextRevision`.
  Date endedAt;          ///< End of the prior window.
  std::string text;

  static constexpr std::int64_t maximumSynthesisCharacters = 6000;

  bool operator==(const ActivityDiaryContext&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityDiaryContext, (), (id, revision, endedAt, text))

}  // namespace tessaryn
