#include "tessaryn/activity/recall/recall_context.hpp"

#include <algorithm>

#include "tessaryn/activity/recall/recall_entries.hpp"

namespace tessaryn {
namespace {

bool sharesApp(const ActivitySegment& a, const ActivitySegment& b) {
  const auto first = a.appIDs();
  const auto second = b.appIDs();
  return std::any_of(first.begin(), first.end(),
                     [&](const std::string& app) { return std::binary_search(second.begin(), second.end(), app); });
}

bool isRelated(const ActivitySegment& earlier, const ActivitySegment& segment) {
  if (earlier.id == segment.id) return false;
  const double gap = segment.startedAt - earlier.endedAt;
  return gap >= 0 && gap <= ActivityRecall::relatedGapSeconds && sharesApp(earlier, segment);
}

std::vector<ActivityRecallEntry> storedEntries(const ActivitySegment& segment) {
  if (!segment.summary || !segment.summary->details || !segment.summary->details->recallEntries) return {};
  return *segment.summary->details->recallEntries;
}

template <class Item, class Period, class Entries>
std::vector<ActivityRecallEntry> recentOf(const ActivitySegment& segment, const std::vector<Item>& history,
                                          Period period, Entries entriesOf) {
  std::vector<const Item*> related;
  for (const Item& item : history) {
    if (isRelated(*period(item), segment) && !entriesOf(item).empty()) related.push_back(&item);
  }
  std::stable_sort(related.begin(), related.end(),
                   [&](const Item* a, const Item* b) { return period(*a)->endedAt > period(*b)->endedAt; });
  std::vector<ActivityRecallEntry> entries;
  for (std::size_t index = 0; index < related.size() && index < ActivityRecall::relatedSegments; ++index) {
    for (const auto& entry : entriesOf(*related[index])) {
      if (entries.size() == ActivityRecall::maximumRecentEntries) return entries;
      entries.push_back(entry);
    }
  }
  return entries;
}

}  // namespace

ActivityRecallContext ActivityRecallContext::make(const ActivitySegment& segment) {
  ActivityRecallContext context{.period = segment, .entries = storedEntries(segment)};
  if (context.entries.empty() && !segment.rawExpired)
    context.entries = ActivityRecall::entries(segment.observations, {});
  return context;
}

namespace ActivityRecall {

std::vector<ActivityRecallEntry> recentEntries(const ActivitySegment& segment,
                                               const std::vector<ActivitySegment>& history) {
  return recentOf(
      segment, history, [](const ActivitySegment& item) { return &item; },
      [](const ActivitySegment& item) { return storedEntries(item); });
}

std::vector<ActivityRecallEntry> recentEntries(const ActivitySegment& segment,
                                               const std::vector<ActivityRecallContext>& preparedHistory) {
  return recentOf(
      segment, preparedHistory, [](const ActivityRecallContext& item) { return &item.period; },
      [](const ActivityRecallContext& item) -> const std::vector<ActivityRecallEntry>& { return item.entries; });
}

}  // namespace ActivityRecall
}  // namespace tessaryn
