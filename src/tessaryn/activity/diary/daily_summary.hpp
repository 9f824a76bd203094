#pragma once

#include <boost/describe.hpp>
#include <cstdint>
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

  bool operator==(const ActivityDailySummary&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityDailySummary, (),
                      (processingPackets, memory, children, inputRevision, memoryRevision, memoryUpdatedAt,
                       indexThrough, narrativeThrough, archiveFinalized, historicalAccounts, timeline,
                       sourceReferencesLimited, sourceReferences, id, day, timeZoneID, facts, sourceCount,
                       missingSummaries, coverageComplete, generatedAt))

}  // namespace tessaryn
