#pragma once

#include <boost/describe.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/blocks/evidence_basis.hpp"
#include "tessaryn/activity/records/work_role.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// One fact of a record as a read returns it. Its captures and sources are named by identifier
/// only, never carried. Decoding applies none of the caps of `make`.
struct ActivitySearchDetail {
  /// Discovery references behind the fact: derived pointers, not the captured evidence.
  std::optional<std::vector<std::string>> discoveryReferenceIDs;
  std::optional<ActivityEvidenceBasis> evidenceBasis;
  std::optional<ActivityWorkRole> workRole;
  /// Stored facts the detail came from; a later read may name them as fact filters.
  std::optional<std::vector<std::string>> sourceFactIDs;
  std::optional<std::vector<Uuid>> sourcePeriodIDs;
  std::int64_t id = 0;  ///< The detail's number within its record, and its identity.
  std::string text;
  std::optional<Uuid> periodID;
  std::vector<Uuid> captureIDs;
  std::vector<std::string> appIDs;
  std::vector<std::string> appNames;
  std::optional<Date> observedAt;
  std::optional<std::string> topic;
  std::optional<std::vector<std::string>> sourceReferenceIDs;

  static constexpr std::int64_t maximumTextCharacters = 6000;
  static constexpr std::size_t maximumListEntries = 64;
  static constexpr std::size_t maximumTopicCharacters = 200;

  /// A detail of a fact: the text cut to its first `textLimit` characters, the limit held to 0 to
  /// 6000; the capture, app identifier and app name lists to their first 64 entries; the topic to
  /// its first 200 characters. The provenance fields start absent.
  static ActivitySearchDetail make(std::int64_t id, std::string_view text, std::optional<Uuid> periodID,
                                   std::vector<Uuid> captureIDs, std::vector<std::string> appIDs,
                                   std::vector<std::string> appNames, std::optional<Date> observedAt,
                                   std::optional<std::string> topic, std::int64_t textLimit);

  bool operator==(const ActivitySearchDetail&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivitySearchDetail, (),
                      (discoveryReferenceIDs, evidenceBasis, workRole, sourceFactIDs, sourcePeriodIDs, id, text,
                       periodID, captureIDs, appIDs, appNames, observedAt, topic, sourceReferenceIDs))

}  // namespace tessaryn
