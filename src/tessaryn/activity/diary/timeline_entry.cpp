#include "tessaryn/activity/diary/timeline_entry.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "tessaryn/activity/text/display_text.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

double span(const ActivityTimelineEntry& row) { return row.endedAt - row.startedAt; }

bool continuesStay(const ActivityTimelineEntry& last, const ActivityTimelineEntry& row) {
  return last.appName == row.appName && last.title == row.title &&
         row.startedAt - last.endedAt <= ActivityTimelineEntry::mergeGapSeconds;
}

std::vector<ActivityTimelineEntry> joinedStays(std::vector<ActivityTimelineEntry> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.startedAt < b.startedAt; });
  std::vector<ActivityTimelineEntry> stays;
  for (auto& row : rows) {
    if (!row.isValid()) continue;
    if (!stays.empty() && continuesStay(stays.back(), row)) {
      stays.back().endedAt = std::max(stays.back().endedAt, row.endedAt);
    } else {
      stays.push_back(std::move(row));
    }
  }
  return stays;
}

std::vector<ActivityTimelineEntry> longestInTimeOrder(std::vector<ActivityTimelineEntry> stays, std::size_t limit) {
  std::vector<std::size_t> order(stays.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return span(stays[a]) > span(stays[b]); });
  order.resize(limit);
  std::sort(order.begin(), order.end());
  std::vector<ActivityTimelineEntry> kept;
  kept.reserve(limit);
  for (const std::size_t index : order) kept.push_back(std::move(stays[index]));
  return kept;
}

}  // namespace

ActivityTimelineEntry ActivityTimelineEntry::make(Date startedAt, Date endedAt, std::string_view appName,
                                                  std::string_view title) {
  ActivityTimelineEntry row;
  row.startedAt = startedAt;
  row.endedAt = endedAt < startedAt ? startedAt : endedAt;
  row.appName = std::string(characterPrefix(appName, maximumAppNameCharacters));
  row.title = ActivityDisplayText::truncate(title, maximumTitleCharacters);
  return row;
}

bool ActivityTimelineEntry::isValid() const {
  return std::isfinite(startedAt.secondsSince1970()) && std::isfinite(endedAt.secondsSince1970()) &&
         endedAt >= startedAt && !hasMoreCharactersThan(appName, maximumAppNameCharacters) &&
         !hasMoreCharactersThan(title, maximumTitleCharacters);
}

std::vector<ActivityTimelineEntry> ActivityTimelineEntry::normalized(std::vector<ActivityTimelineEntry> rows,
                                                                     std::size_t limit) {
  auto stays = joinedStays(std::move(rows));
  if (stays.size() <= limit) return stays;
  return longestInTimeOrder(std::move(stays), limit);
}

}  // namespace tessaryn
