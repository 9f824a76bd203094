#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/diary/diary_child.hpp"
#include "tessaryn/activity/diary/memory.hpp"
#include "tessaryn/activity/diary/memory_draft.hpp"
#include "tessaryn/activity/diary/timeline_entry.hpp"
#include "tessaryn/activity/diary/work_episode.hpp"
#include "tessaryn/activity/search/search_detail.hpp"
#include "tessaryn/activity/search/search_hit.hpp"
#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// One topic of a narrative index; its `id` can name a section in a memory read.
struct ActivityMemoryTopic {
  std::string id;
  std::string title;
  std::int64_t itemCount = 0;  ///< Items of evidence under the topic.

  bool operator==(const ActivityMemoryTopic&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityMemoryTopic, (), (id, title, itemCount))

/// One page of a progressive read of a single record. It always carries the record's hit, the
/// details on the page with their total, and notices; beside them it holds the one layer that the
/// reader's view asks for:
///
///   "index"     `topics`
///   "memory"    `narrativeItems`, `sectionID`, `totalItems`
///   "facts"     `details`, `totalDetails`
///   "sources"   `sourceReferences`, `totalSources`, `nextSourceOffset`
///   "children"  `children`, `totalChildren`, `nextChildOffset`
///   "episodes"  `workEpisodes`
///   "timeline"  `timeline`
///
/// `nextOffset` continues the memory, facts, episodes and timeline layers. Only `hit`, `details`,
/// `totalDetails` and `notices` are required on decoding.
struct ActivitySearchRead {
  std::optional<std::vector<ActivityMemoryTopic>> topics;
  std::optional<std::vector<ActivityMemoryItem>> narrativeItems;
  std::optional<std::string> sectionID;
  std::optional<std::int64_t> totalItems;
  std::optional<ActivityMemory> memory;
  std::optional<Date> indexThrough;
  std::optional<Date> narrativeThrough;
  std::optional<bool> archiveFinalized;
  std::optional<std::vector<ActivityTimelineEntry>> timeline;
  std::optional<std::string> view;
  std::optional<std::vector<ActivityWorkEpisode>> workEpisodes;
  ActivitySearchHit hit;
  std::vector<ActivitySearchDetail> details;
  std::int64_t totalDetails = 0;
  std::optional<std::int64_t> nextOffset;
  std::vector<std::string> notices;
  std::optional<std::vector<ActivitySourceReference>> sourceReferences;
  std::optional<std::int64_t> totalSources;
  std::optional<std::int64_t> nextSourceOffset;
  std::optional<std::vector<ActivityDiaryChild>> children;
  std::optional<std::int64_t> totalChildren;
  std::optional<std::int64_t> nextChildOffset;
  std::optional<std::string> sourceRevision;  ///< Accompanies the page's source data.

  /// A page of these five fields; the reader sets the fields of the layer it fills.
  static ActivitySearchRead make(ActivitySearchHit hit, std::vector<ActivitySearchDetail> details,
                                 std::int64_t totalDetails, std::optional<std::int64_t> nextOffset,
                                 std::vector<std::string> notices) {
    ActivitySearchRead read;
    read.hit = std::move(hit);
    read.details = std::move(details);
    read.totalDetails = totalDetails;
    read.nextOffset = nextOffset;
    read.notices = std::move(notices);
    return read;
  }

  bool operator==(const ActivitySearchRead&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivitySearchRead, (),
                      (topics, narrativeItems, sectionID, totalItems, memory, indexThrough, narrativeThrough,
                       archiveFinalized, timeline, view, workEpisodes, hit, details, totalDetails, nextOffset, notices,
                       sourceReferences, totalSources, nextSourceOffset, children, totalChildren, nextChildOffset,
                       sourceRevision))

}  // namespace tessaryn
