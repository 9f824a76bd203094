#include "tessaryn/activity/diary/diary_fact.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "tessaryn/activity/text/display_text.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

bool within(std::string_view text, std::int64_t limit) {
  return !hasMoreCharactersThan(text, static_cast<std::size_t>(limit));
}

}  // namespace

ActivityDiaryFact ActivityDiaryFact::make(std::string id, std::string text, std::string_view subject, Date observedAt,
                                          std::vector<Uuid> periodIDs, std::vector<Uuid> observationIDs,
                                          std::vector<std::string> sourceReferenceIDs) {
  ActivityDiaryFact fact;
  fact.id = std::move(id);
  fact.text = std::move(text);
  fact.subject = ActivityDisplayText::truncate(subject, maximumSubjectCharacters);
  fact.observedAt = observedAt;
  fact.periodIDs = std::move(periodIDs);
  fact.observationIDs = std::move(observationIDs);
  fact.sourceReferenceIDs = std::move(sourceReferenceIDs);
  return fact;
}

bool ActivityDiaryFact::isValid(const std::set<std::string, std::less<>>& referenceIDs) const {
  if (text.empty() || !within(text, maximumTextCharacters)) return false;
  if (!within(subject, maximumSubjectCharacters) || !within(id, maximumIDCharacters)) return false;
  if (!std::isfinite(observedAt.secondsSince1970())) return false;
  if (periodIDs.size() > maximumPeriodIDs || observationIDs.size() > maximumObservationIDs) return false;
  if (lastObservedAt && !(std::isfinite(lastObservedAt->secondsSince1970()) && *lastObservedAt >= observedAt)) {
    return false;
  }
  return std::all_of(sourceReferenceIDs.begin(), sourceReferenceIDs.end(),
                     [&](const std::string& reference) { return referenceIDs.contains(reference); });
}

}  // namespace tessaryn
