// Belongs to source_reference.hpp: the making of references, the documents observed and their order of display.

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/activity/text/display_text.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn {
namespace {

using LocationRole = ActivitySourceReference::LocationRole;

// Search hints come after documents and embedded content, but before the application's own
// interface, which says least about the work.
int displayRank(LocationRole role) {
  switch (role) {
    case LocationRole::observedDocument:
      return 0;
    case LocationRole::embeddedContext:
      return 1;
    case LocationRole::titleSearchHint:
      return 2;
    case LocationRole::applicationContext:
      return 3;
  }
  return 3;
}

ActivitySourceReference::Kind kindOfLocator(std::string_view normalizedLocator) {
  return normalizedLocator.starts_with("file:") ? ActivitySourceReference::Kind::file
                                                : ActivitySourceReference::Kind::web;
}

}  // namespace

ActivitySourceReference ActivitySourceReference::make(Kind kind, std::string_view appID, std::string_view title,
                                                      std::optional<std::string> locator, Date observedAt,
                                                      std::vector<Uuid> observationIDs) {
  ActivitySourceReference reference;
  reference.kind = kind;
  reference.appID = characterPrefix(appID, maximumAppIDCharacters);
  reference.title = ActivityDisplayText::truncate(title, maximumTitleCharacters);
  reference.locator = std::move(locator);
  reference.firstObservedAt = observedAt;
  reference.lastObservedAt = observedAt;
  if (observationIDs.size() > maximumObservationIDs) observationIDs.resize(maximumObservationIDs);
  reference.observationIDs = std::move(observationIDs);
  reference.id = makeID(kind, reference.appID, reference.locator ? *reference.locator : reference.title);
  reference.locationRole = reference.derivedLocationRole();
  return reference;
}

std::vector<ActivitySourceReference> ActivitySourceReference::observedDocuments(
    std::string_view appID, std::string_view title, const std::vector<std::string>& locators, Date observedAt,
    const Uuid& observationID) {
  const std::string_view documentTitle = title.empty() ? observedDocumentTitle : title;
  std::vector<ActivitySourceReference> references;
  std::set<std::string> handled;
  for (const std::string& candidate : locators) {
    if (references.size() == maximumObservedDocuments) break;
    auto locator = normalizedLocator(candidate);
    if (!locator || !handled.insert(*locator).second) continue;
    const Kind kind = kindOfLocator(*locator);
    auto reference = make(kind, appID, documentTitle, std::move(locator), observedAt, {observationID});
    if (reference.isValid()) references.push_back(std::move(reference));
  }
  if (!references.empty() || isBlank(title)) return references;
  // Without an address the title is all a user could find the source by again.
  return {make(Kind::searchHint, appID, title, std::nullopt, observedAt, {observationID})};
}

std::vector<ActivitySourceReference> ActivitySourceReference::sortedForDisplay(
    std::vector<ActivitySourceReference> references) {
  std::vector<std::pair<int, ActivitySourceReference>> ranked;
  ranked.reserve(references.size());
  for (auto& reference : references) {
    const int rank = displayRank(reference.derivedLocationRole());
    ranked.emplace_back(rank, std::move(reference));
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return std::tie(a.first, a.second.id) < std::tie(b.first, b.second.id);
  });
  references.clear();
  for (auto& [rank, reference] : ranked) references.push_back(std::move(reference));
  return references;
}

ActivitySourceReference ActivitySourceReference::withDerivedLocationRole() const {
  ActivitySourceReference copy = *this;
  copy.locationRole = derivedLocationRole();
  return copy;
}

}  // namespace tessaryn
