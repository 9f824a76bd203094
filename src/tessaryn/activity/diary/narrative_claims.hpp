#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tessaryn/activity/diary/diary_claim.hpp"
#include "tessaryn/activity/diary/diary_fact.hpp"
#include "tessaryn/activity/diary/narrative_draft.hpp"

namespace tessaryn::ActivityNarrativeSynthesis {

// The rules that turn a narrative's proposed claims into stored diary claims. A list is either valid
// as a whole or refused, so the claims of a stored diary can be checked by building them again.

inline constexpr std::int64_t maximumClaimCharacters = 700;
inline constexpr std::size_t maximumClaims = 8;
inline constexpr std::size_t maximumClaimFacts = 192;

/// Facts by their IDs: a view of a list that must outlive it.
using FactsByID = std::unordered_map<std::string_view, const ActivityDiaryFact*>;

/// The text rule of model texts with the limit 700 (see `passesModelTextRule`).
bool screenClaimText(std::string_view text);

/// Whether a text may stand on evidence that is all attempts: its words name an attempt and claim
/// no completed action. `citesOnlyAttempts` says whether the rule applies at all.
bool respectsAttempts(std::string_view text, bool citesOnlyAttempts);

/// The claim at `index` of a draft, citing 1 to 192 distinct known facts. Throws
/// `ActivityProcessingFailure` (`invalidResponse`) at the first rule broken.
ActivityDiaryClaim claim(std::size_t index, const std::string& text, const std::vector<std::string>& factIDs,
                         const FactsByID& factsByID);

/// The claims of 1 to 8 drafts, in draft order, against facts with distinct IDs. Throws
/// `ActivityProcessingFailure` (`invalidResponse`) when any draft fails: nothing partial is kept.
std::vector<ActivityDiaryClaim> claims(const std::vector<ActivityNarrativeDraftClaim>& drafts,
                                       const std::vector<ActivityDiaryFact>& facts);

/// Whether building the claims again from their texts and fact IDs gives exactly this list.
bool claimsMatchFacts(const std::vector<ActivityDiaryClaim>& stored, const std::vector<ActivityDiaryFact>& facts);

/// The diary text: a fixed opening and a blank line, then each claim followed by its 1-based number
/// in brackets, claims separated by blank lines.
std::string narrativeText(const std::vector<ActivityDiaryClaim>& claims);

}  // namespace tessaryn::ActivityNarrativeSynthesis
