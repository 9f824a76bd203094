#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/diary/daily_summary.hpp"
#include "tessaryn/activity/diary/diary.hpp"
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

  // Both builders offer the facts as candidates earliest first (equal times by ID) and leave the
  // narrative settings and the prior context to the caller.

  /// The request of a diary, with its ID, revision, level, timeline, references and counts.
  static ActivityDiaryRequest of(const ActivityDiary& diary);
  /// The request of a day: its diary facts, its cached partial syntheses, its input revision (empty
  /// when it has none), its references and missing summaries; no facts count as omitted.
  static ActivityDiaryRequest of(const ActivityDailySummary& summary);

  /// The candidates as plain text, one block each, separated by blank lines: "[F", the position,
  /// "] ", the subject, " at ", the time in UTC without fraction ("2026-01-01T09:30:00Z"), a line
  /// feed and the text.
  std::string candidateText() const;

  bool operator==(const ActivityDiaryRequest&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityDiaryRequest, (),
                      (cachedPackets, narrative, timeline, id, revision, level, candidates, context, sourceReferences,
                       missingSummaries, omittedFacts))

}  // namespace tessaryn
