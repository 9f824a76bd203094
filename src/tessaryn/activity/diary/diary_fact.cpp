#include "tessaryn/activity/diary/diary_fact.hpp"

#include <utility>

#include "tessaryn/activity/text/display_text.hpp"

namespace tessaryn {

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

}  // namespace tessaryn
