#include "tessaryn/activity/records/segment.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "tessaryn/foundation/text/normalization.hpp"

namespace tessaryn {
namespace {

// Texts that differ only in how accents are encoded count as one, in the form first seen; NFC
// bytes order as code points do.
template <class Name>
std::vector<std::string> distinctSorted(const std::vector<ActivityObservation>& observations, Name name) {
  std::map<std::string, std::string> firstSeen;
  for (const auto& observation : observations) {
    const std::string& text = name(observation);
    firstSeen.try_emplace(nfc(text), text);
  }
  std::vector<std::string> names;
  names.reserve(firstSeen.size());
  for (auto& [key, text] : firstSeen) names.push_back(std::move(text));
  return names;
}

}  // namespace

ActivitySegment ActivitySegment::make(const Uuid& id, std::vector<ActivityObservation> observations,
                                      const Clock& clock) {
  std::stable_sort(observations.begin(), observations.end(),
                   [](const auto& a, const auto& b) { return a.timestamp < b.timestamp; });
  ActivitySegment segment;
  segment.id = id;
  segment.startedAt = observations.empty() ? clock.now() : observations.front().timestamp;
  segment.endedAt = observations.empty() ? segment.startedAt : observations.back().timestamp;
  segment.observations = std::move(observations);
  return segment;
}

std::vector<std::string> ActivitySegment::appIDs() const {
  return distinctSorted(observations, [](const ActivityObservation& o) -> const std::string& { return o.bundleID; });
}

std::string ActivitySegment::title() const {
  if (summary) return summary->title;
  std::string text = "Activity in ";
  const auto names =
      distinctSorted(observations, [](const ActivityObservation& o) -> const std::string& { return o.appName; });
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (index > 0) text += ", ";
    text += names[index];
  }
  return text;
}

ActivityPromptText ActivitySegment::promptText() const {
  const auto shown =
      std::min(observations.size(), static_cast<std::size_t>(ActivityCaptureLimits::maximumSegmentObservations));
  const std::vector<ActivityObservation> first(observations.begin(),
                                               observations.begin() + static_cast<std::ptrdiff_t>(shown));
  return tessaryn::promptText(first, promptTextCharacters);
}

std::vector<ActivitySourceReference> ActivitySegment::mergedSourceReferences() const {
  std::vector<ActivitySourceReference> references;
  for (const auto& observation : observations) {
    if (observation.sourceReferences) {
      references.insert(references.end(), observation.sourceReferences->begin(), observation.sourceReferences->end());
    }
  }
  return ActivitySourceReference::merged(references);
}

}  // namespace tessaryn
