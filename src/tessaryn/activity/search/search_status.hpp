#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaryn {

/// An app known to activity search; `id` is what a query's `appID` names, and the app's identity.
struct ActivitySearchApp {
  std::string id;
  std::string name;

  bool operator==(const ActivitySearchApp&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivitySearchApp, (), (id, name))

/// The state of activity search. Every field is required on decoding.
struct ActivitySearchStatus {
  bool available = false;
  bool agentAccess = false;  ///< Agents are allowed to read activity.
  std::int64_t periods = 0;
  std::int64_t days = 0;
  std::int64_t missingSummaries = 0;
  std::int64_t incompleteDays = 0;
  std::vector<ActivitySearchApp> apps;
  std::vector<std::string> notices;

  bool operator==(const ActivitySearchStatus&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivitySearchStatus, (),
                      (available, agentAccess, periods, days, missingSummaries, incompleteDays, apps, notices))

}  // namespace tessaryn
