#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "tessaryn/activity/blocks/evidence_basis.hpp"
#include "tessaryn/activity/diary/diary_candidate.hpp"

namespace tessaryn {

// An attempt that was seen (a click on a button, a keyboard shortcut) never shows that the action it
// aimed at happened. These rules keep text that cites only attempts from claiming completed work.

/// Observed-interaction evidence whose text begins "Activation attempt:" or "Keyboard action attempt:".
bool isAttemptEvidence(const std::optional<ActivityEvidenceBasis>& basis, std::string_view text);

/// The words of a text as the attempt rules read it: lower-cased, split at every character that is
/// not a letter, empty pieces dropped.
std::vector<std::string> letterWords(std::string_view text);

namespace ActivityMemorySynthesis {

/// The words that claim a finished action.
inline constexpr auto completionWords =
    std::to_array<std::string_view>({"completed", "succeeded", "implemented", "deployed", "submitted", "sent", "saved",
                                     "created", "merged", "published", "finished", "delivered", "approved", "deleted"});

/// Whether an item's text is backed by its facts: always, unless every cited candidate that the map
/// knows is an attempt; then only when no word of the text is a completion word. IDs the map does not
/// know are not looked at, and a text that cites none of its candidates is supported.
bool isSupported(std::string_view text, const std::vector<std::string>& factIDs,
                 const ActivityDiaryCandidatesByID& candidates);

}  // namespace ActivityMemorySynthesis
}  // namespace tessaryn
