#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// One lower-level period that a diary covers, identified by `id`.
struct ActivityDiaryChild {
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<Date> startedAt;
  std::optional<Date> endedAt;
  /// A second revision that the writer keeps beside `revision`; carried and compared, never read.
  std::optional<std::string> readRevision;
  std::string id;
  std::string revision;  ///< Revision of the child's account.
  /// Whether the child's account is final; a diary's coverage is complete only when all are.
  bool complete = false;
  /// Source references of the child; each must be among the diary's.
  std::optional<std::vector<std::string>> sourceReferenceIDs;

  /// A child with these four fields and nothing else.
  static ActivityDiaryChild make(std::string id, std::string revision, bool complete,
                                 std::optional<std::vector<std::string>> sourceReferenceIDs);

  bool operator==(const ActivityDiaryChild&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityDiaryChild, (),
                      (title, description, startedAt, endedAt, readRevision, id, revision, complete,
                       sourceReferenceIDs))

}  // namespace tessaryn
