#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/search/search_hit.hpp"

namespace tessaryn {

/// A page of hits in the order the search returns them. `next`, when present, is handed back as the
/// next query's cursor. Only `next` may be missing on decoding; `truncated` is read as it stands.
struct ActivitySearchPage {
  std::vector<ActivitySearchHit> results;
  std::optional<std::string> next;
  bool truncated = false;  ///< More results exist beyond this page.
  std::vector<std::string> notices;

  /// A page that is truncated exactly when a continuation follows.
  static ActivitySearchPage make(std::vector<ActivitySearchHit> results, std::optional<std::string> next,
                                 std::vector<std::string> notices) {
    const bool truncated = next.has_value();
    return ActivitySearchPage{std::move(results), std::move(next), truncated, std::move(notices)};
  }

  bool operator==(const ActivitySearchPage&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivitySearchPage, (), (results, next, truncated, notices))

}  // namespace tessaryn
