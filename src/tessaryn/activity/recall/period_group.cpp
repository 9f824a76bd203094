#include "tessaryn/activity/recall/period_group.hpp"

#include <algorithm>

#include "tessaryn/activity/recall/recall_entries.hpp"
#include "tessaryn/activity/recall/routine_presentation.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view routineLine = "Routine interactions (outcomes unverified):";

bool isRoutineEntry(const ActivityRecallEntry& entry) {
  return entry.kind == ActivityRoutinePresentation::entryKind && entry.sourceAppID && !entry.sourceAppID->empty() &&
         entry.sourceWindowID && !entry.sourceWindowID->empty();
}

std::vector<std::string_view> nonEmptyLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool hasOnlyRoutineBullets(std::string_view text) {
  bool bulleted = false;
  for (const std::string_view line : nonEmptyLines(text)) {
    if (!line.starts_with("• ")) continue;
    bulleted = true;
    if (line.find(routineLine) == std::string_view::npos) return false;
  }
  return bulleted;
}

bool observationsAreRoutineOnly(const ActivitySegment& segment) {
  if (segment.rawExpired) return true;
  const auto fresh = ActivityRecall::entries(segment.observations, {});
  return std::all_of(fresh.begin(), fresh.end(), [](const ActivityRecallEntry& entry) {
    return entry.kind == ActivityRoutinePresentation::entryKind;
  });
}

bool joinsGroup(const ActivitySegment& segment, const std::vector<ActivitySegment>& group,
                const std::optional<std::string>& key, const std::optional<std::string>& runKey,
                const TimeZone& calendar) {
  if (!key || !runKey || *key != *runKey || group.empty()) return false;
  if (group.size() >= ActivityPeriodGroup::maximumSegments) return false;
  const ActivitySegment& last = group.back();
  const ActivitySegment& first = group.front();
  const double gap = last.startedAt - segment.endedAt;
  if (gap < 0 || gap > ActivityPeriodGroup::maximumGapSeconds) return false;
  if (last.startedAt < segment.startedAt) return false;
  if (first.endedAt - segment.startedAt > ActivityPeriodGroup::maximumSpanSeconds) return false;
  return calendar.dayKey(first.startedAt) == calendar.dayKey(segment.startedAt);
}

}  // namespace

ActivityPeriodGroup::ActivityPeriodGroup(std::vector<ActivitySegment> segments)
    : id_(segments.empty() ? Uuid::random() : segments.back().id), segments_(std::move(segments)) {}

std::optional<std::string> ActivityPeriodGroup::routineKey(const ActivitySegment& segment) {
  if (!segment.isComplete || segment.summaryFailure || !segment.summary || !segment.summary->details) {
    return std::nullopt;
  }
  const auto& entries = segment.summary->details->recallEntries;
  if (!entries || entries->empty() || !std::all_of(entries->begin(), entries->end(), isRoutineEntry)) {
    return std::nullopt;
  }
  if (!hasOnlyRoutineBullets(segment.summary->text) || !observationsAreRoutineOnly(segment)) return std::nullopt;

  std::set<std::string> parts;
  for (const auto& entry : *entries) {
    parts.insert(entry.sourceAppID.value_or("") + "\n" + entry.sourceWindowID.value_or("") + "\n" + entry.subject);
  }
  std::string key;
  for (const auto& part : parts) {
    if (!key.empty()) key += "\n---\n";
    key += part;
  }
  return key;
}

std::vector<ActivityPeriodGroup> ActivityPeriodGroup::groups(const std::vector<ActivitySegment>& segments,
                                                             const std::set<Uuid>& excluded, const TimeZone& calendar) {
  std::vector<const ActivitySegment*> newestFirst;
  newestFirst.reserve(segments.size());
  for (const auto& segment : segments) newestFirst.push_back(&segment);
  std::stable_sort(newestFirst.begin(), newestFirst.end(),
                   [](const ActivitySegment* a, const ActivitySegment* b) { return a->startedAt > b->startedAt; });

  std::vector<ActivityPeriodGroup> result;
  std::vector<ActivitySegment> current;
  std::optional<std::string> runKey;
  for (const ActivitySegment* segment : newestFirst) {
    const auto key = excluded.contains(segment->id) ? std::nullopt : routineKey(*segment);
    if (joinsGroup(*segment, current, key, runKey, calendar)) {
      current.push_back(*segment);
      continue;
    }
    if (!current.empty()) result.emplace_back(std::move(current));
    current = {*segment};
    runKey = key;
  }
  if (!current.empty()) result.emplace_back(std::move(current));
  return result;
}

Date ActivityPeriodGroup::startedAt() const {
  if (segments_.empty()) return Date::distantPast();
  Date earliest = segments_.front().startedAt;
  for (const auto& segment : segments_) earliest = std::min(earliest, segment.startedAt);
  return earliest;
}

Date ActivityPeriodGroup::endedAt() const {
  if (segments_.empty()) return Date::distantPast();
  Date latest = segments_.front().endedAt;
  for (const auto& segment : segments_) latest = std::max(latest, segment.endedAt);
  return latest;
}

std::string ActivityPeriodGroup::appNames() const {
  std::set<std::string> names;
  for (const auto& segment : segments_) {
    for (const auto& observation : segment.observations) names.insert(observation.appName);
  }
  std::string joined;
  for (const auto& name : names) {
    if (!joined.empty()) joined += ", ";
    joined += name;
  }
  return joined;
}

std::string ActivityPeriodGroup::routineSummary() const {
  const bool expired = std::any_of(segments_.begin(), segments_.end(),
                                   [](const ActivitySegment& segment) { return segment.rawExpired; });
  if (expired) {
    return std::to_string(segments_.size()) +
           " routine periods. Individual counts remain in the source summaries; outcomes are unverified.";
  }
  std::vector<ActivityObservation> observations;
  for (const auto& segment : segments_) {
    observations.insert(observations.end(), segment.observations.begin(), segment.observations.end());
  }
  std::string text;
  for (const auto& entry : ActivityRoutinePresentation::routineEntries(observations)) {
    if (!text.empty()) text += '\n';
    text += entry.subject.empty() ? entry.text : entry.subject + " — " + entry.text;
  }
  return text;
}

}  // namespace tessaryn
