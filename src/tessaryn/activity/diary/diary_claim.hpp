#pragma once

#include <boost/describe.hpp>
#include <string>
#include <vector>

#include "tessaryn/activity/blocks/evidence_basis.hpp"
#include "tessaryn/activity/diary/diary_fact.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// A claim of a diary narrative bound to the diary's facts, with the provenance gathered from them.
/// It is a pure function of its text, its facts and its place, so a stored list can be checked by
/// building it again.
struct ActivityDiaryClaim {
  std::string id;                               ///< "claim-" and the 0-based position in the diary's list.
  std::string text;                             ///< As the model wrote it, untrimmed.
  std::vector<std::string> factIDs;             ///< Ascending.
  std::vector<std::string> sourceReferenceIDs;  ///< Distinct, ascending.
  std::vector<Uuid> periodIDs;                  ///< Distinct, ascending.
  std::vector<Uuid> observationIDs;             ///< Distinct, ascending.
  /// Distinct, an absent basis counted as visible material, ascending by name.
  std::vector<ActivityEvidenceBasis> evidenceBases;

  /// The claim over these facts, whose IDs are kept as given (repeats included) but sorted.
  static ActivityDiaryClaim make(std::string id, std::string text, const std::vector<const ActivityDiaryFact*>& facts);
  static ActivityDiaryClaim make(std::string id, std::string text, const std::vector<ActivityDiaryFact>& facts);

  bool operator==(const ActivityDiaryClaim&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityDiaryClaim, (),
                      (id, text, factIDs, sourceReferenceIDs, periodIDs, observationIDs, evidenceBases))

}  // namespace tessaryn
