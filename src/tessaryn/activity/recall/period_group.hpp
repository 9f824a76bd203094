#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tessaryn/activity/records/segment.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/time_zone.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// A run of consecutive segments in which nothing happened but routine interactions in the same
/// windows, shown as one period; any other segment is a group of its own. Not stored.
class ActivityPeriodGroup {
 public:
  /// A group never holds more segments than this, nor spans more time, nor leaves longer gaps.
  static constexpr std::size_t maximumSegments = 20;
  static constexpr double maximumSpanSeconds = 600;
  static constexpr double maximumGapSeconds = 120;

  /// The group's `id` is its last segment's, or a fresh random one when it has none.
  explicit ActivityPeriodGroup(std::vector<ActivitySegment> segments);

  /// The groups of the segments, newest first, each newest segment first. A segment in `excluded`
  /// stays alone; a day is a day of `calendar`.
  static std::vector<ActivityPeriodGroup> groups(const std::vector<ActivitySegment>& segments,
                                                 const std::set<Uuid>& excluded, const TimeZone& calendar);

  /// The key that two routine-only segments share when they may be grouped; nothing for any other
  /// segment.
  static std::optional<std::string> routineKey(const ActivitySegment& segment);

  const Uuid& id() const { return id_; }
  const std::vector<ActivitySegment>& segments() const { return segments_; }
  bool isGroup() const { return segments_.size() > 1; }
  /// The earliest start and the latest end; the distant past without segments.
  Date startedAt() const;
  Date endedAt() const;
  /// The distinct app names of all observations in code-point order, joined with ", ".
  std::string appNames() const;
  /// One "subject — counts" line per window, or, when raw content has expired, a count of periods.
  std::string routineSummary() const;

 private:
  Uuid id_;
  std::vector<ActivitySegment> segments_;
};

}  // namespace tessaryn
