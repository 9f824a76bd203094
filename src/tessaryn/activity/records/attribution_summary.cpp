#include "tessaryn/activity/records/attribution_summary.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tessaryn/foundation/text/normalization.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn::ActivityAttributionSummary {
namespace {

constexpr std::size_t listedApps = 6;

bool hasNoInteractions(const ActivityObservation& observation) {
  return !observation.interactions || observation.interactions->empty();
}

// Every block is a piece of a longer one that was split: its text continues elsewhere.
bool holdsOnlyContinuations(const ActivityObservation& observation) {
  if (!observation.textEvidence || observation.textEvidence->blocks.empty()) return false;
  const auto& blocks = observation.textEvidence->blocks;
  return std::all_of(blocks.begin(), blocks.end(), [](const auto& block) { return block.fragment.has_value(); });
}

bool hasNoReadableText(const ActivityObservation& observation) { return isBlank(observation.evidenceText()); }

template <class Test>
bool allObservations(const ActivitySegment& segment, Test test) {
  return std::all_of(segment.observations.begin(), segment.observations.end(), test);
}

// The distinct app names in code-point order, names that differ only in how accents are encoded
// counted once, the first six joined.
std::string appList(const ActivitySegment& segment) {
  std::map<std::string, std::string> names;
  for (const auto& observation : segment.observations) names.try_emplace(nfc(observation.appName), observation.appName);
  std::string list;
  std::size_t listed = 0;
  for (const auto& [key, name] : names) {
    if (listed == listedApps) break;
    if (listed > 0) list += ", ";
    list += name;
    listed += 1;
  }
  if (names.size() > listedApps) list += ", and other selected apps";
  return list;
}

bool anySourcesLimited(const ActivitySegment& segment) {
  return std::any_of(segment.observations.begin(), segment.observations.end(),
                     [](const auto& observation) { return observation.sourceReferencesLimited.value_or(false); });
}

}  // namespace

std::optional<ActivitySummary> summary(const ActivitySegment& segment, const Clock& clock) {
  if (segment.rawExpired || segment.observations.empty()) return std::nullopt;
  const bool continuations = allObservations(segment, [](const auto& observation) {
    return holdsOnlyContinuations(observation) && hasNoInteractions(observation);
  });
  const bool noText = allObservations(segment, [](const auto& observation) {
    return hasNoReadableText(observation) && hasNoInteractions(observation);
  });
  if (!continuations && !noText) return std::nullopt;

  const std::string apps = appList(segment);
  const std::string text =
      continuations
          ? "Visible text was retained as statement continuations. Read the linked capture parts for its full context."
          : "Observed activity in " + apps +
                ". No readable body text was captured; any available window titles remain in the evidence.";
  ActivitySummary result =
      ActivitySummary::make("Activity in " + apps, text, "app activity", std::string(model), clock.now());
  result.sourceReferences = segment.mergedSourceReferences();
  if (anySourcesLimited(segment)) result.sourceReferencesLimited = true;
  return result;
}

}  // namespace tessaryn::ActivityAttributionSummary
