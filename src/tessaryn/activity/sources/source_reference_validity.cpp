// Belongs to source_reference.hpp: whether a reference, and a list of them, is valid.

#include <algorithm>
#include <cmath>
#include <set>

#include "tessaryn/activity/sources/source_reference.hpp"
#include "tessaryn/activity/text/display_text.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn {
namespace {

constexpr std::size_t mostAppIDBytes = 255;

bool hasWhitespace(std::string_view text) {
  for (const char32_t c : CodePoints(text)) {
    if (isWhitespace(c)) return true;
  }
  return false;
}

bool isValidAppID(std::string_view appID) {
  return !appID.empty() && appID.size() <= mostAppIDBytes && !hasWhitespace(appID);
}

bool isFinite(Date date) { return std::isfinite(date.secondsSince1970()); }

bool hasValidLocator(const ActivitySourceReference& reference) {
  using Kind = ActivitySourceReference::Kind;
  if (reference.kind == Kind::searchHint) return !reference.locator;
  if (!reference.locator || ActivitySourceReference::normalizedLocator(*reference.locator) != *reference.locator) {
    return false;
  }
  return reference.locator->starts_with(reference.kind == Kind::web ? "http" : "file:");
}

bool allValid(const std::vector<ActivitySourceReference>& references) {
  return std::all_of(references.begin(), references.end(), [](const auto& reference) { return reference.isValid(); });
}

bool haveDistinctIDs(const std::vector<ActivitySourceReference>& references) {
  std::set<std::string_view> ids;
  for (const auto& reference : references) {
    if (!ids.insert(reference.id).second) return false;
  }
  return true;
}

}  // namespace

bool ActivitySourceReference::isValid() const {
  if (!isValidAppID(appID)) return false;
  if (title.empty() || ActivityDisplayText::truncate(title, maximumTitleCharacters) != title) return false;
  if (!isFinite(firstObservedAt) || !isFinite(lastObservedAt) || firstObservedAt > lastObservedAt) return false;
  if (observationIDs.size() > maximumObservationIDs) return false;
  if (id != makeID(kind, appID, locator ? *locator : title)) return false;
  if (!hasValidLocator(*this)) return false;
  return !locationRole || *locationRole == derivedLocationRole();
}

std::vector<ActivitySourceReference> ActivitySourceReference::validate(
    const std::vector<ActivitySourceReference>& references) {
  if (!allValid(references)) throw TessarynError::configuration("Activity source references are invalid.");
  auto merged = ActivitySourceReference::merged(references);
  // Different identities with one ID mean the hashes collided: the IDs would name two sources.
  if (!allValid(merged) || !haveDistinctIDs(merged)) {
    throw TessarynError::configuration("Activity source references are invalid or conflicting.");
  }
  return merged;
}

}  // namespace tessaryn
