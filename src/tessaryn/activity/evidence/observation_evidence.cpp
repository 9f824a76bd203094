#include "tessaryn/activity/evidence/observation_evidence.hpp"

#include <algorithm>
#include <set>

#include "tessaryn/activity/evidence/evidence_quality.hpp"
#include "tessaryn/activity/evidence/interaction_line.hpp"

namespace tessaryn {

ActivityObservationRefs referencesTo(const std::vector<ActivityObservation>& observations) {
  ActivityObservationRefs references;
  references.reserve(observations.size());
  for (const auto& observation : observations) references.push_back(&observation);
  return references;
}

ActivityObservationRefs citedObservations(const std::vector<ActivityObservation>& observations,
                                          const std::vector<Uuid>& ids) {
  const std::set<Uuid> wanted(ids.begin(), ids.end());
  std::set<Uuid> taken;
  ActivityObservationRefs cited;
  for (const auto& observation : observations) {
    if (wanted.contains(observation.id) && taken.insert(observation.id).second) cited.push_back(&observation);
  }
  return cited;
}

ActivityObservationRefs citedObservations(const ActivityObservationRefs& observations, const std::vector<Uuid>& ids) {
  const std::set<Uuid> wanted(ids.begin(), ids.end());
  std::set<Uuid> taken;
  ActivityObservationRefs cited;
  for (const ActivityObservation* observation : observations) {
    if (wanted.contains(observation->id) && taken.insert(observation->id).second) cited.push_back(observation);
  }
  return cited;
}

ActivityObservationEvidence ActivityObservationEvidence::of(const ActivityObservation& observation) {
  return {.observation = &observation,
          .cleanedText = ActivityEvidenceQuality::cleanedText(observation),
          .interactionLine = ActivityRecall::interactionLine(observation)};
}

std::vector<ActivityObservationEvidence> ActivityObservationEvidence::of(const ActivityObservationRefs& observations) {
  std::vector<ActivityObservationEvidence> prepared;
  prepared.reserve(observations.size());
  for (const ActivityObservation* observation : observations) prepared.push_back(of(*observation));
  return prepared;
}

}  // namespace tessaryn
