#include "tessaryn/activity/sources/source_reference.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "tessaryn/foundation/core/case_name.hpp"
#include "tessaryn/foundation/core/fnv1a.hpp"

namespace tessaryn {
namespace {

// The second hash of an ID: the same shape as FNV-1a with its own basis and multiplier, so that
// two references collide only when both hashes do.
constexpr std::uint64_t secondHashBasis = 0x6c62272e07bb0142ULL;
constexpr std::uint64_t secondHashMultiplier = 0xc2b2ae3d27d4eb4fULL;

std::string identityText(ActivitySourceReference::Kind kind, std::string_view appID, std::string_view locatorOrTitle) {
  std::string text(caseName(kind));
  text += '\n';
  text += appID;
  text += '\n';
  text += locatorOrTitle;
  return text;
}

// UUIDs order by their bytes exactly as by their upper-case text, since the hexadecimal digits
// sort in the order of the values they write.
std::vector<Uuid> unitedObservationIDs(const std::vector<Uuid>& first, const std::vector<Uuid>& second) {
  std::set<Uuid> united(first.begin(), first.end());
  united.insert(second.begin(), second.end());
  std::vector<Uuid> ids(united.begin(), united.end());
  if (ids.size() > ActivitySourceReference::maximumObservationIDs) {
    ids.erase(ids.begin(), ids.end() - static_cast<std::ptrdiff_t>(ActivitySourceReference::maximumObservationIDs));
  }
  return ids;
}

void fold(ActivitySourceReference& entry, const ActivitySourceReference& sighting) {
  if (sighting.lastObservedAt >= entry.lastObservedAt) entry.title = sighting.title;
  entry.firstObservedAt = std::min(entry.firstObservedAt, sighting.firstObservedAt);
  entry.lastObservedAt = std::max(entry.lastObservedAt, sighting.lastObservedAt);
  entry.observationIDs = unitedObservationIDs(entry.observationIDs, sighting.observationIDs);
}

}  // namespace

std::string ActivitySourceReference::makeID(Kind kind, std::string_view appID, std::string_view locatorOrTitle) {
  const std::string text = identityText(kind, appID, locatorOrTitle);
  return "src-" + lowercaseHex(fnv1a64(text)) + "-" +
         lowercaseHex(fnv1a64(text, secondHashBasis, secondHashMultiplier));
}

std::string ActivitySourceReference::identityKey() const {
  return identityText(kind, appID, locator ? std::string_view(*locator) : std::string_view(title));
}

std::vector<ActivitySourceReference> ActivitySourceReference::merged(
    const std::vector<ActivitySourceReference>& references) {
  std::vector<ActivitySourceReference> output;
  std::unordered_map<std::string, std::size_t> positionOfKey;
  for (const auto& reference : references) {
    const auto [found, isNew] = positionOfKey.try_emplace(reference.identityKey(), output.size());
    if (isNew) {
      output.push_back(reference);
    } else {
      fold(output[found->second], reference);
    }
  }
  std::stable_sort(output.begin(), output.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
  return output;
}

}  // namespace tessaryn
