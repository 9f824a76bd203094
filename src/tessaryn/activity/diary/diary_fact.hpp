#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tessaryn/activity/blocks/evidence_basis.hpp"
#include "tessaryn/activity/records/work_role.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// One statement that a diary keeps about its period, identified by `id` (unique within a diary).
/// Decoding applies no limit; the operations that use facts check them.
struct ActivityDiaryFact {
  std::optional<ActivityWorkRole> workRole;
  /// Further source references recorded with the fact; each must be among the diary's.
  std::optional<std::vector<std::string>> discoveryReferenceIDs;
  std::optional<ActivityEvidenceBasis> evidenceBasis;
  std::optional<std::string> sourceDocumentID;  ///< The document or conversation of the statement.
  std::string id;
  /// The statement, usually behind an attribution such as "Captured statement: " or an
  /// interaction label such as "Viewed: ".
  std::string text;
  std::string subject;
  Date observedAt;                              ///< When the statement was first seen.
  std::vector<Uuid> periodIDs;                  ///< The segments it was seen in.
  std::vector<Uuid> observationIDs;             ///< The observations it was seen in.
  std::vector<std::string> sourceReferenceIDs;  ///< The diary's references that show it.
  std::optional<Date> lastObservedAt;

  static constexpr std::int64_t maximumSubjectCharacters = 200;
  static constexpr std::int64_t maximumIDCharacters = 200;
  static constexpr std::int64_t maximumTextCharacters = 1200;
  static constexpr std::size_t maximumPeriodIDs = 64;
  static constexpr std::size_t maximumObservationIDs = 8;

  /// A fact with these fields, its subject shortened for display to 200 characters, and every
  /// optional field absent.
  static ActivityDiaryFact make(std::string id, std::string text, std::string_view subject, Date observedAt,
                                std::vector<Uuid> periodIDs, std::vector<Uuid> observationIDs,
                                std::vector<std::string> sourceReferenceIDs);

  /// Whether the fact is within its limits, with a non-empty text, a finite time, a last sighting
  /// (when it has one) not before it, and source references all among `referenceIDs`.
  bool isValid(const std::set<std::string, std::less<>>& referenceIDs) const;

  bool operator==(const ActivityDiaryFact&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityDiaryFact, (),
                      (workRole, discoveryReferenceIDs, evidenceBasis, sourceDocumentID, id, text, subject, observedAt,
                       periodIDs, observationIDs, sourceReferenceIDs, lastObservedAt))

}  // namespace tessaryn
