#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/uuid.hpp"

namespace tessaryn {

/// One short statement kept from a period of captured activity, with the proof of where it was
/// seen. Coding applies no defaults and no checks.
struct ActivityRetainedDetail {
  std::optional<std::string> sourceSubject;     ///< Label of the document or conversation.
  std::optional<std::string> sourceDocumentID;  ///< Identity of that document or conversation.
  std::string text;
  std::vector<Uuid> sourceObservationIDs;  ///< The observations that support the statement.
  /// "draft" for the user's typed draft, "clipboard" for clipboard text; absent for visible material.
  std::optional<std::string> evidenceKind;
  std::optional<std::vector<Uuid>> sourceBlockIDs;  ///< Text blocks that contain the statement.
  std::optional<std::vector<std::string>> sourceReferenceIDs;

  bool operator==(const ActivityRetainedDetail&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityRetainedDetail, (),
                      (sourceSubject, sourceDocumentID, text, sourceObservationIDs, evidenceKind, sourceBlockIDs,
                       sourceReferenceIDs))

}  // namespace tessaryn
