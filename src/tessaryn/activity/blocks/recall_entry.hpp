#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/blocks/evidence_basis.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// One recall item of a period: a captured statement, a draft or clipboard excerpt, an interaction
/// or a condensed run of routine interactions.
struct ActivityRecallEntry {
  std::optional<ActivityEvidenceBasis> evidenceBasis;
  std::string subject;
  std::string text;
  /// "content", "draft" and "clipboard" are the content kinds; "routineInteraction" the condensed
  /// routine interactions.
  std::string kind;
  std::vector<Uuid> observationIDs;
  Date observedAt;
  std::optional<std::string> sourceAppID;
  std::optional<std::string> sourceWindowID;
  std::optional<std::vector<std::string>> sourceReferenceIDs;
  std::optional<bool> repeatedContext;
  std::optional<bool> repeatedWording;

  bool operator==(const ActivityRecallEntry&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityRecallEntry, (),
                      (evidenceBasis, subject, text, kind, observationIDs, observedAt, sourceAppID, sourceWindowID,
                       sourceReferenceIDs, repeatedContext, repeatedWording))

}  // namespace tessaryn
