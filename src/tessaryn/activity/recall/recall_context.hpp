#pragma once

#include <vector>

#include "tessaryn/activity/blocks/recall_entry.hpp"
#include "tessaryn/activity/records/segment.hpp"

namespace tessaryn {

/// The recall entries of an earlier segment, prepared once for the summaries that follow it.
struct ActivityRecallContext {
  ActivitySegment period;
  std::vector<ActivityRecallEntry> entries;

  /// The entries of its stored summary; without them, those of its observations while they are kept.
  static ActivityRecallContext make(const ActivitySegment& segment);
};

namespace ActivityRecall {

/// Earlier segments are related to a segment when they ended before it started, at most 30 minutes
/// before, in one of its applications.
inline constexpr double relatedGapSeconds = 1800;
inline constexpr std::size_t relatedSegments = 3;
inline constexpr std::size_t maximumRecentEntries = 24;

/// The recall entries of the related earlier segments, the newest segment's first, at most 24, as
/// their recall contexts hold them.
std::vector<ActivityRecallEntry> recentEntries(const ActivitySegment& segment,
                                               const std::vector<ActivitySegment>& history);
/// The same from prepared recall contexts.
std::vector<ActivityRecallEntry> recentEntries(const ActivitySegment& segment,
                                               const std::vector<ActivityRecallContext>& preparedHistory);

}  // namespace ActivityRecall
}  // namespace tessaryn
