#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/activity/diary/diary_level.hpp"
#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// What an activity search is asked for: search terms (none to browse in time order), the kind of
/// record, an app, a date range that includes `from` and excludes `before`, a page size and the
/// continuation text of the previous page. It has no JSON form.
struct ActivitySearchQuery {
  /// Only the ten-minute level, and only with kind "diary".
  std::optional<ActivityDiaryLevel> diaryLevel;
  std::string query;                 ///< At most 160 UTF-16 code units.
  std::string kind = "all";          ///< "all", "period", "day" or "diary".
  std::optional<std::string> appID;  ///< At most 255 bytes.
  std::optional<Date> from;
  std::optional<Date> before;
  std::int64_t limit = 20;            ///< 1 to 50.
  std::optional<std::string> cursor;  ///< At most 4096 bytes.

  static constexpr std::size_t maximumQueryUtf16Length = 160;
  static constexpr std::int64_t minimumLimit = 1;
  static constexpr std::int64_t maximumLimit = 50;
  static constexpr std::size_t maximumAppIDBytes = 255;
  static constexpr std::size_t maximumCursorBytes = 4096;

  /// Throws `TessarynError` (`configuration`) with one sentence for every broken rule.
  void validate() const;

  bool operator==(const ActivitySearchQuery&) const = default;
};

}  // namespace tessaryn
