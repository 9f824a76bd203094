#pragma once

#include <boost/describe.hpp>
#include <string>
#include <vector>

namespace tessaryn {

/// The answer of "narrative-status": whether the chosen back end can be used now.
struct ActivityNarrativeServerStatus {
  bool available = false;
  std::string detail;               ///< A sentence about the state of the back end.
  std::vector<std::string> models;  ///< The model names the back end reports; may be empty.

  bool operator==(const ActivityNarrativeServerStatus&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityNarrativeServerStatus, (), (available, detail, models))

}  // namespace tessaryn
