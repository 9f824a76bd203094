#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/diary/daily_fact.hpp"
#include "tessaryn/activity/diary/diary_child.hpp"
#include "tessaryn/activity/diary/historical_account.hpp"
#include "tessaryn/activity/diary/memory.hpp"
#include "tessaryn/activity/diary/memory_packet.hpp"
#include "tessaryn/activity/diary/timeline_entry.hpp"
#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// The derived history of one day, counted in the time zone that `timeZoneID` names (so, unlike a
/// daily diary period, it need not start at 00:00 UTC): its facts, its work-history memory and the
/// accounts of earlier spans kept with it. Decoding neither cuts, caps nor reorders.
struct ActivityDailySummary {
  /// Partial syntheses of the day kept between runs of its memory.
  std::optional<std::vector<ActivityMemoryPacket>> processingPackets;
  std::optional<ActivityMemory> memory;
  std::optional<std::vector<ActivityDiaryChild>> children;
  std::optional<std::string> inputRevision;   ///< Revision of the day's current input.
  std::optional<std::string> memoryRevision;  ///< The input revision `memory` was made from.
  std::optional<Date> memoryUpdatedAt;
  std::optional<Date> indexThrough;      ///< How far the day is indexed.
  std::optional<Date> narrativeThrough;  ///< How far the day's narrative reaches.
  std::optional<bool> archiveFinalized;
  std::optional<std::vector<ActivityHistoricalAccount>> historicalAccounts;
  std::optional<std::vector<ActivityTimelineEntry>> timeline;
  std::optional<bool> sourceReferencesLimited;
  std::optional<std::vector<ActivitySourceReference>> sourceReferences;
  std::string id;
  Date day;  ///< Start of the day in its time zone.
  std::string timeZoneID;
  std::vector<ActivityDailyFact> facts;
  std::int64_t sourceCount = 0;       ///< Sources that fed the day.
  std::int64_t missingSummaries = 0;  ///< Periods of the day without a summary.
  bool coverageComplete = false;
  Date generatedAt;

  /// A summary of these fields, with the facts as given and every optional field absent.
  static ActivityDailySummary make(std::string id, Date day, std::string timeZoneID,
                                   std::vector<ActivityDailyFact> facts, std::int64_t sourceCount,
                                   std::int64_t missingSummaries, bool coverageComplete, Date generatedAt);

  /// How long a memory that no longer matches the day's input is kept before it is made again.
  static constexpr double staleMemorySeconds = 3600;

  /// One diary fact per daily fact, in order (see `ActivityDailyFact::diaryFact`).
  std::vector<ActivityDiaryFact> diaryFacts() const;
  /// Each fact's number in time order (by `observedAt`, then ID), from 0; a repeated ID keeps its
  /// smallest number. The rendered memory cites facts by these numbers.
  std::map<std::string, std::int64_t, std::less<>> factNumbers() const;
  /// The memory's description; without a memory, an overview quoting up to four facts.
  std::string overviewText() const;
  /// The memory's rendered text; without a memory, the overview.
  std::string text() const;
  /// The start of the next calendar day in the summary's time zone (UTC when the zone is unknown),
  /// so 23 or 25 hours after `day` across a change of offset.
  Date dayEnd() const;
  /// Whether there is a memory and it was made from the day's current input revision.
  bool isMemoryCurrent() const;
  /// Whether the day's memory should be made again at `now`: never for a day without facts;
  /// otherwise when it is stale and an hour has passed since the last update, and at every check
  /// once the day is over and fully covered until its archive is finalized.
  bool needsMemoryUpdate(Date now) const;

  bool operator==(const ActivityDailySummary&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityDailySummary, (),
                      (processingPackets, memory, children, inputRevision, memoryRevision, memoryUpdatedAt,
                       indexThrough, narrativeThrough, archiveFinalized, historicalAccounts, timeline,
                       sourceReferencesLimited, sourceReferences, id, day, timeZoneID, facts, sourceCount,
                       missingSummaries, coverageComplete, generatedAt))

}  // namespace tessaryn
