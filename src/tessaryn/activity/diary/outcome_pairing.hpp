#pragma once

#include <string_view>
#include <vector>

#include "tessaryn/activity/diary/diary_fact.hpp"

namespace tessaryn::ActivityOutcomePairing {

// An activation attempt (a click on a control) shows only what the user tried. What the same window
// showed seconds later is the best evidence of what the attempt did, so the two are paired into one
// observed-outcome fact that a model may state as a result.

inline constexpr std::string_view attemptLabel = "Activation attempt: ";
inline constexpr std::string_view outcomeLabel = "Observed outcome: ";
inline constexpr std::string_view stateChangeLabel = "Observed state change: ";
/// How soon after the attempt the window must show the outcome.
inline constexpr double pairingSeconds = 10;

/// One fact per activation attempt for which the same window (a fact of the same subject) showed
/// visible material or a state change within `pairingSeconds` after it: the earliest such sighting,
/// paired with the attempt. The fact's ID is derived from the two facts' IDs alone, so pairing the
/// same facts again gives the same facts. The input facts are not repeated. Never fails.
std::vector<ActivityDiaryFact> pair(const std::vector<ActivityDiaryFact>& facts);

}  // namespace tessaryn::ActivityOutcomePairing
