#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/diary/diary_candidate.hpp"
#include "tessaryn/activity/diary/diary_context.hpp"
#include "tessaryn/activity/diary/diary_level.hpp"
#include "tessaryn/activity/diary/memory_packet.hpp"
#include "tessaryn/activity/diary/timeline_entry.hpp"
#include "tessaryn/activity/policy/narrative_settings.hpp"
#include "tessaryn/activity/sources/source_reference.hpp"

namespace tessaryn {

/// The request line of "summarize-diary": the facts of one period offered to a model. Decoding applies
/// no limit; the syntheses check them.
struct ActivityDiaryRequest {
  /// Partial syntheses of the day kept from earlier runs.
  std::optional<std::vector<ActivityMemoryPacket>> cachedPackets;
  /// Which back end answers; absent means the on-device model.
  std::optional<ActivityNarrativeSettings> narrative;
  std::optional<std::vector<ActivityTimelineEntry>> timeline;
  std::string id;        ///< The period ID of the diary or day.
  std::string revision;  ///< Echoed in the answer.
  ActivityDiaryLevel level = ActivityDiaryLevel::tenMinutes;
  std::vector<ActivityDiaryCandidate> candidates;
  std::optional<ActivityDiaryContext> context;  ///< The earlier diary text the new one continues.
  std::optional<std::vector<ActivitySourceReference>> sourceReferences;
  std::optional<std::int64_t> missingSummaries;  ///< Lower-level periods whose summary is missing.
  std::optional<std::int64_t> omittedFacts;      ///< Facts not offered as candidates.

  bool operator==(const ActivityDiaryRequest&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityDiaryRequest, (),
                      (cachedPackets, narrative, timeline, id, revision, level, candidates, context, sourceReferences,
                       missingSummaries, omittedFacts))

}  // namespace tessaryn
