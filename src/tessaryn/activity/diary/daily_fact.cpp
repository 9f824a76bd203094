#include "tessaryn/activity/diary/daily_fact.hpp"

#include <utility>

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

}  // namespace tessaryn
