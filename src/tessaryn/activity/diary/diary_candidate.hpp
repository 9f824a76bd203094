#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tessaryn/activity/blocks/evidence_basis.hpp"
#include "tessaryn/activity/diary/diary_fact.hpp"
#include "tessaryn/activity/records/work_role.hpp"
#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// A fact as it is offered to a model, which cites it by `id`: the fact without its periods,
/// observations and discovery references.
struct ActivityDiaryCandidate {
  std::optional<ActivityWorkRole> workRole;
  std::string id;
  std::string text;
  std::string subject;
  Date observedAt;
  std::optional<Date> lastObservedAt;
  std::optional<ActivityEvidenceBasis> evidenceBasis;
  std::optional<std::string> sourceDocumentID;
  std::optional<std::vector<std::string>> sourceReferenceIDs;

  /// The candidate of a fact; its `sourceReferenceIDs` are always present, perhaps empty.
  static ActivityDiaryCandidate of(const ActivityDiaryFact& fact);

  bool operator==(const ActivityDiaryCandidate&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityDiaryCandidate, (),
                      (workRole, id, text, subject, observedAt, lastObservedAt, evidenceBasis, sourceDocumentID,
                       sourceReferenceIDs))

/// Candidates by their IDs: a view of a list that must outlive it.
using ActivityDiaryCandidatesByID = std::unordered_map<std::string_view, const ActivityDiaryCandidate*>;

/// The index of a list of candidates; nothing when two share an ID.
std::optional<ActivityDiaryCandidatesByID> candidatesByID(const std::vector<ActivityDiaryCandidate>& candidates);

}  // namespace tessaryn
