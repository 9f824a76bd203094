#include "tessaryn/activity/diary/daily_summary.hpp"

#include <utility>

namespace tessaryn {

ActivityDailySummary ActivityDailySummary::make(std::string id, Date day, std::string timeZoneID,
                                                std::vector<ActivityDailyFact> facts, std::int64_t sourceCount,
                                                std::int64_t missingSummaries, bool coverageComplete,
                                                Date generatedAt) {
  ActivityDailySummary summary;
  summary.id = std::move(id);
  summary.day = day;
  summary.timeZoneID = std::move(timeZoneID);
  summary.facts = std::move(facts);
  summary.sourceCount = sourceCount;
  summary.missingSummaries = missingSummaries;
  summary.coverageComplete = coverageComplete;
  summary.generatedAt = generatedAt;
  return summary;
}

}  // namespace tessaryn
