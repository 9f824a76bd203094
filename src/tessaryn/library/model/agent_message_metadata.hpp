#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// Where one imported message sits in its conversation's tree of replies.
struct AgentMessageMetadata {
  std::string id;
  std::optional<std::string> parentID;  ///< Absent for a root.
  std::vector<std::string> childIDs;    ///< Without duplicates, in ascending order; more than one is a branch.
  std::vector<std::string> path;        ///< As the export gives it.
  std::optional<Date> createdAt;
  bool selectedLeaf = false;  ///< The endpoint the export marks as selected.
  /// The parent's position in the conversation's message list, from 0; absent when the parent was
  /// not imported.
  std::optional<std::int64_t> parentMessageIndex;

  /// One line: "Reply to message 3", "Parent not included in export" or "Root message", then
  /// "2 branches" and "Selected endpoint in export" when they apply, joined with " · ".
  std::string displayDescription() const;

  bool operator==(const AgentMessageMetadata&) const = default;
};
BOOST_DESCRIBE_STRUCT(AgentMessageMetadata, (),
                      (id, parentID, childIDs, path, createdAt, selectedLeaf, parentMessageIndex))

}  // namespace tessaryn
