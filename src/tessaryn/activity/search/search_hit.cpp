#include "tessaryn/activity/search/search_hit.hpp"

#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/json/value.hpp"

namespace tessaryn {
namespace {

// The nine stored fields; the hook adds the derived link beside them.
struct StoredHit {
  ActivitySearchAnchor anchor;
  std::string title;
  std::string excerpt;
  Date startedAt;
  Date endedAt;
  std::vector<std::string> appNames;
  bool summaryMissing = false;
  bool coverageComplete = false;
  bool evidenceAvailable = false;
};
BOOST_DESCRIBE_STRUCT(StoredHit, (),
                      (anchor, title, excerpt, startedAt, endedAt, appNames, summaryMissing, coverageComplete,
                       evidenceAvailable))

}  // namespace

ActivitySearchHit ActivitySearchHit::make(ActivitySearchAnchor anchor, std::string title, std::string excerpt,
                                          Date startedAt, Date endedAt, std::vector<std::string> appNames,
                                          bool summaryMissing, bool coverageComplete, bool evidenceAvailable) {
  if (appNames.size() > maximumAppNames) appNames.resize(maximumAppNames);
  return ActivitySearchHit{std::move(anchor),   std::move(title), std::move(excerpt), startedAt,        endedAt,
                           std::move(appNames), summaryMissing,   coverageComplete,   evidenceAvailable};
}

void writeJSON(json::Value& out, const ActivitySearchHit& hit) {
  out = json::toValue(StoredHit{hit.anchor, hit.title, hit.excerpt, hit.startedAt, hit.endedAt, hit.appNames,
                                hit.summaryMissing, hit.coverageComplete, hit.evidenceAvailable});
  out["openURL"] = hit.openURL();
}

void readJSON(const json::Value& in, ActivitySearchHit& hit) {
  StoredHit stored = json::fromValue<StoredHit>(in);
  hit = ActivitySearchHit{std::move(stored.anchor), std::move(stored.title), std::move(stored.excerpt),
                          stored.startedAt,         stored.endedAt,          std::move(stored.appNames),
                          stored.summaryMissing,    stored.coverageComplete, stored.evidenceAvailable};
}

}  // namespace tessaryn
