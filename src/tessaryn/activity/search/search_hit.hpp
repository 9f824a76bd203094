#pragma once

#include <boost/describe.hpp>
#include <cstddef>
#include <string>
#include <vector>

#include "tessaryn/activity/search/search_anchor.hpp"
#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn::json {
class Value;
}

namespace tessaryn {

/// One search result, one per retained activity record. Its identity is its link, `openURL`, which
/// is always derived from the anchor: encoding writes it as a tenth key and decoding ignores it.
/// All nine fields are required on decoding.
struct ActivitySearchHit {
  ActivitySearchAnchor anchor;
  std::string title;
  std::string excerpt;
  Date startedAt;
  Date endedAt;
  std::vector<std::string> appNames;
  bool summaryMissing = false;
  bool coverageComplete = false;
  bool evidenceAvailable = false;

  static constexpr std::size_t maximumAppNames = 64;

  /// A hit with its app names cut to the first 64; title and excerpt are kept whole.
  static ActivitySearchHit make(ActivitySearchAnchor anchor, std::string title, std::string excerpt, Date startedAt,
                                Date endedAt, std::vector<std::string> appNames, bool summaryMissing,
                                bool coverageComplete, bool evidenceAvailable);

  /// The anchor's link; the empty text when none can be formed.
  std::string openURL() const { return anchor.url(); }

  bool operator==(const ActivitySearchHit&) const = default;
};
BOOST_DESCRIBE_STRUCT(ActivitySearchHit, (),
                      (anchor, title, excerpt, startedAt, endedAt, appNames, summaryMissing, coverageComplete,
                       evidenceAvailable))

void writeJSON(json::Value& out, const ActivitySearchHit& hit);
void readJSON(const json::Value& in, ActivitySearchHit& hit);

}  // namespace tessaryn
