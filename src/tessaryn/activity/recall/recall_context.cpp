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
  // Prepared the way a caller prepares them, so that both forms of a history give one answer.
  std::vector<ActivityRecallContext> related;
  for (const auto& earlier : history) {
    if (isRelated(earlier, segment)) related.push_back(ActivityRecallContext::make(earlier));
  }
  return recentEntries(segment, related);
}

std::vector<ActivityRecallEntry> recentEntries(const ActivitySegment& segment,
                                               const std::vector<ActivityRecallContext>& preparedHistory) {
  std::vector<const ActivityRecallContext*> related;
  for (const auto& context : preparedHistory) {
    if (isRelated(context.period, segment) && !context.entries.empty()) related.push_back(&context);
  }
  std::stable_sort(related.begin(), related.end(), [](const ActivityRecallContext* a, const ActivityRecallContext* b) {
    return a->period.endedAt > b->period.endedAt;
  });
  std::vector<ActivityRecallEntry> entries;
  for (std::size_t index = 0; index < related.size() && index < relatedSegments; ++index) {
    for (const auto& entry : related[index]->entries) {
      if (entries.size() == maximumRecentEntries) return entries;
      entries.push_back(entry);
    }
  }
  return entries;
}

}  // namespace ActivityRecall
}  // namespace tessaryn
