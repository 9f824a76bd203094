#include "tessaryn/activity/diary/diary_claim.hpp"

#include <algorithm>
#include <set>

#include "tessaryn/foundation/core/case_name.hpp"

namespace tessaryn {
namespace {

// Bases sort by their names: clipboard, draft, observedInteraction, visibleMaterial.
bool byName(ActivityEvidenceBasis a, ActivityEvidenceBasis b) { return caseName(a) < caseName(b); }

template <class T>
std::vector<T> distinctSorted(std::vector<T> values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

}  // namespace

ActivityDiaryClaim ActivityDiaryClaim::make(std::string id, std::string text,
                                            const std::vector<const ActivityDiaryFact*>& facts) {
  ActivityDiaryClaim claim;
  claim.id = std::move(id);
  claim.text = std::move(text);
  std::vector<ActivityEvidenceBasis> bases;
  for (const ActivityDiaryFact* fact : facts) {
    claim.factIDs.push_back(fact->id);
    claim.sourceReferenceIDs.insert(claim.sourceReferenceIDs.end(), fact->sourceReferenceIDs.begin(),
                                    fact->sourceReferenceIDs.end());
    claim.periodIDs.insert(claim.periodIDs.end(), fact->periodIDs.begin(), fact->periodIDs.end());
    claim.observationIDs.insert(claim.observationIDs.end(), fact->observationIDs.begin(), fact->observationIDs.end());
    bases.push_back(fact->evidenceBasis.value_or(ActivityEvidenceBasis::visibleMaterial));
  }
  std::sort(claim.factIDs.begin(), claim.factIDs.end());
  claim.sourceReferenceIDs = distinctSorted(std::move(claim.sourceReferenceIDs));
  // A UUID's bytes sort as its upper-case text does.
  claim.periodIDs = distinctSorted(std::move(claim.periodIDs));
  claim.observationIDs = distinctSorted(std::move(claim.observationIDs));
  std::sort(bases.begin(), bases.end(), byName);
  bases.erase(std::unique(bases.begin(), bases.end()), bases.end());
  claim.evidenceBases = std::move(bases);
  return claim;
}

ActivityDiaryClaim ActivityDiaryClaim::make(std::string id, std::string text,
                                            const std::vector<ActivityDiaryFact>& facts) {
  std::vector<const ActivityDiaryFact*> cited;
  cited.reserve(facts.size());
  for (const auto& fact : facts) cited.push_back(&fact);
  return make(std::move(id), std::move(text), cited);
}

}  // namespace tessaryn
