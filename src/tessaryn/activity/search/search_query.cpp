#include "tessaryn/activity/search/search_query.hpp"

#include <algorithm>
#include <array>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/text/utf16.hpp"

namespace tessaryn {
namespace {

constexpr auto searchKinds = std::to_array<std::string_view>({"all", "period", "day", "diary"});

bool queryFits(const ActivitySearchQuery& query) {
  return utf16Length(query.query) <= ActivitySearchQuery::maximumQueryUtf16Length;
}

bool kindIsKnown(const ActivitySearchQuery& query) {
  return std::ranges::find(searchKinds, query.kind) != searchKinds.end();
}

bool limitFits(const ActivitySearchQuery& query) {
  return query.limit >= ActivitySearchQuery::minimumLimit && query.limit <= ActivitySearchQuery::maximumLimit;
}

// Only ten-minute diaries can be asked for by level; days are searched by their own kind.
bool diaryLevelFits(const ActivitySearchQuery& query) {
  if (!query.diaryLevel) return true;
  return *query.diaryLevel == ActivityDiaryLevel::tenMinutes && query.kind == "diary";
}

bool appIDFits(const ActivitySearchQuery& query) {
  return !query.appID || query.appID->size() <= ActivitySearchQuery::maximumAppIDBytes;
}

bool cursorFits(const ActivitySearchQuery& query) {
  return !query.cursor || query.cursor->size() <= ActivitySearchQuery::maximumCursorBytes;
}

bool rangeIncreases(const ActivitySearchQuery& query) {
  return !query.from || !query.before || *query.from < *query.before;
}

using Rule = bool (*)(const ActivitySearchQuery&);
constexpr auto queryRules =
    std::to_array<Rule>({queryFits, kindIsKnown, limitFits, diaryLevelFits, appIDFits, cursorFits, rangeIncreases});

}  // namespace

void ActivitySearchQuery::validate() const {
  for (const Rule rule : queryRules) {
    if (!rule(*this)) {
      throw TessarynError::configuration(
          "Invalid Activity query. Use at most 160 characters, 1–50 results, and an increasing date range.");
    }
  }
}

}  // namespace tessaryn
