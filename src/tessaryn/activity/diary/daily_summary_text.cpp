// Belongs to daily_summary.hpp: a day's facts, numbers and texts, its end and whether its memory is current.

#include <algorithm>
#include <numeric>

#include "tessaryn/activity/diary/daily_summary.hpp"
#include "tessaryn/activity/diary/diary_level.hpp"
#include "tessaryn/activity/evidence/retained_details.hpp"
#include "tessaryn/activity/evidence/retained_overview.hpp"
#include "tessaryn/foundation/core/time_zone.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/normalization.hpp"

namespace tessaryn {
namespace {

// A fact this long is a derived summary rather than a statement, and is read elsewhere.
constexpr std::size_t longestOverviewFactCharacters = 300;
constexpr std::string_view longFactSentence = "A longer derived summary is available in Topics and source periods.";
constexpr std::string_view emptyDayText = "No activity details were kept for this day.";

ActivityRetainedDetail overviewDetail(const ActivityDailyFact& fact) {
  const bool isLong = hasMoreCharactersThan(fact.text, longestOverviewFactCharacters);
  return ActivityRetainedDetails::plain(isLong ? longFactSentence : std::string_view(fact.text), {fact.segmentID});
}

}  // namespace

std::vector<ActivityDiaryFact> ActivityDailySummary::diaryFacts() const {
  std::vector<ActivityDiaryFact> diaryFacts;
  diaryFacts.reserve(facts.size());
  for (const auto& fact : facts) diaryFacts.push_back(fact.diaryFact());
  return diaryFacts;
}

std::map<std::string, std::int64_t, std::less<>> ActivityDailySummary::factNumbers() const {
  // In UTF-8, byte order is code point order; only the normal form has to be settled first.
  std::vector<std::string> normalizedIDs;
  normalizedIDs.reserve(facts.size());
  for (const auto& fact : facts) normalizedIDs.push_back(nfc(fact.id));
  std::vector<std::size_t> order(facts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (facts[a].observedAt != facts[b].observedAt) return facts[a].observedAt < facts[b].observedAt;
    return normalizedIDs[a] < normalizedIDs[b];
  });
  std::map<std::string, std::int64_t, std::less<>> numbers;
  for (std::size_t number = 0; number < order.size(); ++number) {
    numbers.try_emplace(facts[order[number]].id, static_cast<std::int64_t>(number));
  }
  return numbers;
}

std::string ActivityDailySummary::overviewText() const {
  if (memory) return memory->description;
  if (facts.empty()) return std::string(emptyDayText);
  std::vector<ActivityRetainedDetail> details;
  details.reserve(facts.size());
  for (const auto& fact : facts) details.push_back(overviewDetail(fact));
  return ActivityRetainedOverview::text(details, {});
}

std::string ActivityDailySummary::text() const {
  if (memory) return memory->renderedText(factNumbers());
  return overviewText();
}

Date ActivityDailySummary::dayEnd() const {
  if (!hasISO8601Text(day)) return day + periodSeconds(ActivityDiaryLevel::day);
  // The first instant of the next date, whichever side of a midnight a change of offset falls.
  return TimeZone::named(timeZoneID).value_or(TimeZone::utc()).startOfNextDay(day);
}

bool ActivityDailySummary::isMemoryCurrent() const { return memory && inputRevision == memoryRevision; }

bool ActivityDailySummary::needsMemoryUpdate(Date now) const {
  const bool finalPassDue = dayEnd() <= now && coverageComplete && !archiveFinalized.value_or(false);
  if (facts.empty()) return false;
  if (isMemoryCurrent() && !finalPassDue) return false;
  if (!memoryUpdatedAt) return true;
  return now - *memoryUpdatedAt >= staleMemorySeconds || finalPassDue;
}

}  // namespace tessaryn
