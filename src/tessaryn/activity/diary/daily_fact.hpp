#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/activity/blocks/evidence_basis.hpp"
#include "tessaryn/activity/diary/diary_fact.hpp"
#include "tessaryn/activity/records/work_role.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// One fact of a day, identified by `id`. Decoding keeps every text whole.
struct ActivityDailyFact {
  std::optional<ActivityEvidenceBasis> evidenceBasis;
  std::optional<ActivityWorkRole> workRole;
  std::optional<std::string> sourceDocumentID;       ///< The document the fact was read in.
  std::optional<std::vector<Uuid>> sourcePeriodIDs;  ///< The periods the fact was taken from.
  std::optional<std::vector<std::string>> discoveryReferenceIDs;
  std::optional<Date> lastObservedAt;
  std::optional<std::vector<std::string>> sourceReferenceIDs;
  std::string id;
  std::string topic;  ///< Short subject of the fact.
  std::string text;
  Uuid segmentID;  ///< The period the fact belongs to.
  std::vector<Uuid> observationIDs;
  Date observedAt;  ///< First observation.
  std::optional<std::vector<std::string>> appIDs;
  std::optional<std::vector<std::string>> appNames;

  static constexpr std::int64_t maximumTextCharacters = 1200;

  /// A fact with its text cut to its first 1200 characters and the first seven fields absent.
  static ActivityDailyFact make(std::string id, std::string topic, std::string_view text, const Uuid& segmentID,
                                std::vector<Uuid> observationIDs, Date observedAt,
                                std::optional<std::vector<std::string>> appIDs = std::nullopt,
                                std::optional<std::vector<std::string>> appNames = std::nullopt);

  /// The daily fact of a diary fact: its topic the subject, its segment the first period (the nil
  /// UUID when there is none), its text cut to 1200 characters and no app IDs or names.
  static ActivityDailyFact of(const ActivityDiaryFact& fact);

  /// The fact as a diary keeps it: its subject the topic shortened for display to 200 characters,
  /// its periods the source periods (even none) or else the segment, the text whole.
  ActivityDiaryFact diaryFact() const;

  bool operator==(const ActivityDailyFact&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityDailyFact, (),
                      (evidenceBasis, workRole, sourceDocumentID, sourcePeriodIDs, discoveryReferenceIDs,
                       lastObservedAt, sourceReferenceIDs, id, topic, text, segmentID, observationIDs, observedAt,
                       appIDs, appNames))

}  // namespace tessaryn
