#pragma once

#include <boost/describe.hpp>
#include <string>
#include <vector>

namespace tessaryn {

/// A proposed claim of a narrative. In a model's answer the fact IDs are packet references
/// ("E0"); in a "summarize-diary" answer they are candidate IDs.
struct ActivityNarrativeDraftClaim {
  std::string text;
  std::vector<std::string> factIDs;

  bool operator==(const ActivityNarrativeDraftClaim&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityNarrativeDraftClaim, (), (text, factIDs))

/// The object in which a model returns its claims.
struct ActivityNarrativeDraft {
  std::vector<ActivityNarrativeDraftClaim> claims;

  bool operator==(const ActivityNarrativeDraft&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivityNarrativeDraft, (), (claims))

}  // namespace tessaryn
