// Belongs to diary.hpp: whether a ten-minute diary is internally consistent and within its limits.

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <unordered_set>

#include "tessaryn/activity/diary/diary.hpp"
#include "tessaryn/activity/diary/narrative_claims.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

using ReferenceIDs = std::set<std::string, std::less<>>;

// Beyond this a start names no real period (and its ID reads "invalid").
constexpr double largestStartSeconds = 1e12;

bool isFinite(Date date) { return std::isfinite(date.secondsSince1970()); }

bool within(std::string_view text, std::int64_t limit) {
  return !hasMoreCharactersThan(text, static_cast<std::size_t>(limit));
}

bool hasSoundBounds(const ActivityDiary& diary) {
  if (!isFinite(diary.startedAt) || std::fabs(diary.startedAt.secondsSince1970()) >= largestStartSeconds) return false;
  if (!isFinite(diary.generatedAt) || diary.level != ActivityDiaryLevel::tenMinutes) return false;
  return diary.id == periodID(ActivityDiaryLevel::tenMinutes, diary.startedAt) &&
         diary.endedAt == diary.startedAt + periodSeconds(ActivityDiaryLevel::tenMinutes);
}

bool isWithinCounts(const ActivityDiary& diary) {
  return diary.children.size() <= ActivityDiary::maximumChildren && diary.facts.size() <= ActivityDiary::maximumFacts &&
         diary.sourceReferences.size() <= ActivityDiary::maximumSourceReferences && diary.missingSummaries >= 0 &&
         diary.omittedFacts >= 0;
}

template <class Record>
bool hasDistinctIDs(const std::vector<Record>& records) {
  std::unordered_set<std::string_view> ids;
  return std::all_of(records.begin(), records.end(),
                     [&](const Record& record) { return ids.insert(record.id).second; });
}

bool allKnown(const std::optional<std::vector<std::string>>& ids, const ReferenceIDs& known) {
  if (!ids) return true;
  return std::all_of(ids->begin(), ids->end(), [&](const std::string& id) { return known.contains(id); });
}

bool hasSoundReferences(const ActivityDiary& diary) {
  return std::all_of(diary.sourceReferences.begin(), diary.sourceReferences.end(),
                     [](const ActivitySourceReference& reference) { return reference.isValid(); }) &&
         hasDistinctIDs(diary.sourceReferences);
}

bool isSoundTimelineEntry(const ActivityTimelineEntry& entry) {
  return isFinite(entry.startedAt) && isFinite(entry.endedAt) && entry.endedAt >= entry.startedAt &&
         within(entry.appName, ActivityTimelineEntry::maximumAppNameCharacters) &&
         within(entry.title, ActivityTimelineEntry::maximumTitleCharacters);
}

bool isNarrativeCount(const std::optional<std::int64_t>& count) {
  return !count || (*count >= 0 && *count <= ActivityDiary::maximumNarrativeCount);
}

ReferenceIDs factIDsOf(const ActivityDiary& diary) {
  ReferenceIDs ids;
  for (const auto& fact : diary.facts) ids.insert(fact.id);
  return ids;
}

// What a model added must be what the diary's own facts support.
bool hasSoundDerivations(const ActivityDiary& diary) {
  if (diary.narrativeClaims && !ActivityNarrativeSynthesis::claimsMatchFacts(*diary.narrativeClaims, diary.facts)) {
    return false;
  }
  if (diary.memory && !diary.memory->validate(factIDsOf(diary))) return false;
  if (diary.timeline && (diary.timeline->size() > ActivityDiary::maximumTimelineEntries ||
                         !std::all_of(diary.timeline->begin(), diary.timeline->end(), isSoundTimelineEntry))) {
    return false;
  }
  if (!isNarrativeCount(diary.narrativeRejectedClaims) || !isNarrativeCount(diary.narrativeModelCalls)) return false;
  return !diary.workEpisodes || *diary.workEpisodes == ActivityWorkEpisode::episodes(diary.facts);
}

}  // namespace

bool ActivityDiary::isValidTenMinuteDiary() const {
  if (!hasSoundBounds(*this) || !isWithinCounts(*this)) return false;
  if (!hasDistinctIDs(children) || !hasDistinctIDs(facts)) return false;

  ReferenceIDs referenceIDs;
  for (const auto& reference : sourceReferences) referenceIDs.insert(reference.id);
  const bool childrenCiteKnownSources = std::all_of(children.begin(), children.end(), [&](const auto& child) {
    return allKnown(child.sourceReferenceIDs, referenceIDs);
  });
  if (!childrenCiteKnownSources || !hasSoundReferences(*this)) return false;
  const bool factsAreValid =
      std::all_of(facts.begin(), facts.end(), [&](const auto& fact) { return fact.isValid(referenceIDs); });
  if (!factsAreValid) return false;

  if (!within(title, maximumTitleCharacters) || !within(text, maximumTextCharacters)) return false;
  if (!hasSoundDerivations(*this)) return false;
  return std::all_of(facts.begin(), facts.end(),
                     [&](const auto& fact) { return allKnown(fact.discoveryReferenceIDs, referenceIDs); });
}

}  // namespace tessaryn
