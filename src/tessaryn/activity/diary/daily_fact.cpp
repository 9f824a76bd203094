#include "tessaryn/activity/diary/daily_fact.hpp"

#include <utility>

#include "tessaryn/activity/text/display_text.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {

ActivityDailyFact ActivityDailyFact::make(std::string id, std::string topic, std::string_view text,
                                          const Uuid& segmentID, std::vector<Uuid> observationIDs, Date observedAt,
                                          std::optional<std::vector<std::string>> appIDs,
                                          std::optional<std::vector<std::string>> appNames) {
  ActivityDailyFact fact;
  fact.id = std::move(id);
  fact.topic = std::move(topic);
  fact.text = std::string(characterPrefix(text, maximumTextCharacters));
  fact.segmentID = segmentID;
  fact.observationIDs = std::move(observationIDs);
  fact.observedAt = observedAt;
  fact.appIDs = std::move(appIDs);
  fact.appNames = std::move(appNames);
  return fact;
}

ActivityDailyFact ActivityDailyFact::of(const ActivityDiaryFact& fact) {
  ActivityDailyFact daily;
  daily.evidenceBasis = fact.evidenceBasis;
  daily.workRole = fact.workRole;
  daily.sourceDocumentID = fact.sourceDocumentID;
  daily.sourcePeriodIDs = fact.periodIDs;
  daily.discoveryReferenceIDs = fact.discoveryReferenceIDs;
  daily.lastObservedAt = fact.lastObservedAt;
  daily.sourceReferenceIDs = fact.sourceReferenceIDs;
  daily.id = fact.id;
  daily.topic = fact.subject;
  daily.text = std::string(characterPrefix(fact.text, maximumTextCharacters));
  daily.segmentID = fact.periodIDs.empty() ? Uuid() : fact.periodIDs.front();
  daily.observationIDs = fact.observationIDs;
  daily.observedAt = fact.observedAt;
  return daily;
}

ActivityDiaryFact ActivityDailyFact::diaryFact() const {
  ActivityDiaryFact fact;
  fact.workRole = workRole;
  fact.discoveryReferenceIDs = discoveryReferenceIDs;
  fact.evidenceBasis = evidenceBasis;
  fact.sourceDocumentID = sourceDocumentID;
  fact.id = id;
  fact.text = text;
  fact.subject = ActivityDisplayText::truncate(topic, ActivityDiaryFact::maximumSubjectCharacters);
  fact.observedAt = observedAt;
  fact.periodIDs = sourcePeriodIDs.value_or(std::vector<Uuid>{segmentID});
  fact.observationIDs = observationIDs;
  fact.sourceReferenceIDs = sourceReferenceIDs.value_or(std::vector<std::string>{});
  fact.lastObservedAt = lastObservedAt;
  return fact;
}

}  // namespace tessaryn
