#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>

#include "tessaryn/activity/blocks/retained_detail.hpp"

namespace tessaryn {

/// An excerpt offered to a selection model, with a description of its source.
struct ActivityExcerptCandidate {
  std::string id;
  ActivityRetainedDetail detail;  ///< Its text is the statement.
  std::string subject;
  std::string appName;
  std::optional<std::string> bundleID;
  std::optional<std::string> windowID;

  bool operator==(const ActivityExcerptCandidate&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityExcerptCandidate, (), (id, detail, subject, appName, bundleID, windowID))

}  // namespace tessaryn
