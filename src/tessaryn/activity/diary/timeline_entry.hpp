#pragma once

#include <boost/describe.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// One row of the focus timeline: which window was in front, and for how long.
struct ActivityTimelineEntry {
  Date startedAt;
  Date endedAt;  ///< Not before `startedAt` in a valid row.
  std::string appName;
  std::string title;

  static constexpr std::int64_t maximumAppNameCharacters = 100;
  static constexpr std::int64_t maximumTitleCharacters = 160;
  /// Rows of one window this close together are one stay in front.
  static constexpr double mergeGapSeconds = 120;

  /// A row whose end is moved up to its start when it lies before it, whose app name is cut to its
  /// first 100 characters and whose title is shortened for display to 160.
  static ActivityTimelineEntry make(Date startedAt, Date endedAt, std::string_view appName, std::string_view title);

  /// Finite dates in order, and names within their limits.
  bool isValid() const;

  /// The valid rows in time order, each stay of one window within two minutes of the last joined
  /// into one row; beyond `limit` rows, the longest stays are kept (the earlier of equal ones), still
  /// in time order.
  static std::vector<ActivityTimelineEntry> normalized(std::vector<ActivityTimelineEntry> rows, std::size_t limit);

  bool operator==(const ActivityTimelineEntry&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityTimelineEntry, (), (startedAt, endedAt, appName, title))

}  // namespace tessaryn
