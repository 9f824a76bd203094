#pragma once

#include <boost/describe.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/activity/records/work_role.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// A visible request or question (typically a prompt to an assistant) seen in the main text of a
/// captured window. Coding applies no defaults and no checks; `isValid` is the stored-record rule.
struct ActivityWorkContext {
  std::string id;  ///< The source block's ID, "-" and the line's index within the block.
  std::string text;
  ActivityWorkRole role = ActivityWorkRole::request;
  std::string subject;  ///< Label of the document or conversation the line was seen in.
  Date observedAt;
  Date lastObservedAt;
  std::string appID;
  std::optional<std::string> documentID;
  std::vector<Uuid> observationIDs;
  std::vector<Uuid> blockIDs;
  std::vector<std::string> sourceReferenceIDs;     ///< References of the attributed document.
  std::vector<std::string> discoveryReferenceIDs;  ///< Other references of the same capture.

  static constexpr std::int64_t maximumIDCharacters = 100;
  static constexpr std::int64_t minimumTextCharacters = 20;
  static constexpr std::int64_t maximumTextCharacters = 900;
  static constexpr std::int64_t maximumSubjectCharacters = 200;
  static constexpr std::int64_t maximumAppIDCharacters = 255;
  static constexpr std::int64_t maximumDocumentIDCharacters = 768;
  static constexpr std::size_t maximumObservationIDs = 8;
  static constexpr std::size_t maximumBlockIDs = 8;
  static constexpr std::size_t maximumReferenceIDs = 8;
  /// Work contexts one summary may hold.
  static constexpr std::size_t maximumPerSummary = 32;

  /// The rule a stored work context keeps: bounded texts and lists, a request or question role,
  /// finite times in order, and 1 to 8 observations and blocks.
  bool isValid() const;

  bool operator==(const ActivityWorkContext&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityWorkContext, (),
                      (id, text, role, subject, observedAt, lastObservedAt, appID, documentID, observationIDs, blockIDs,
                       sourceReferenceIDs, discoveryReferenceIDs))

}  // namespace tessaryn
