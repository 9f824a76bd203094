#include "tessaryn/activity/diary/narrative_claims.hpp"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "tessaryn/activity/diary/memory_support.hpp"
#include "tessaryn/activity/diary/model_text_rule.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/foundation/core/one_of.hpp"

namespace tessaryn::ActivityNarrativeSynthesis {
namespace {

constexpr std::string_view narrativeOpening =
    "Derived account from sampled evidence; source reports and observed actions remain distinct.\n\n";

// Attempts show what was tried, never what happened: a claim that stands on attempts alone says so.
constexpr auto attemptWords = std::to_array<std::string_view>({"attempt", "attempted"});
constexpr auto outcomeWords =
    std::to_array<std::string_view>({"completed", "succeeded", "implemented", "deployed", "submitted", "sent", "saved",
                                     "opened", "created", "started"});

[[noreturn]] void refuse() { throw ActivityProcessingFailure(ActivityProcessingFailure::Code::invalidResponse); }

bool allDistinct(const std::vector<std::string>& ids) {
  std::unordered_set<std::string_view> seen;
  return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return seen.insert(id).second; });
}

std::vector<const ActivityDiaryFact*> citedFacts(const std::vector<std::string>& factIDs, const FactsByID& factsByID) {
  std::vector<const ActivityDiaryFact*> cited;
  cited.reserve(factIDs.size());
  for (const auto& id : factIDs) {
    const auto found = factsByID.find(id);
    if (found == factsByID.end()) refuse();
    cited.push_back(found->second);
  }
  return cited;
}

bool allAttempts(const std::vector<const ActivityDiaryFact*>& facts) {
  return std::all_of(facts.begin(), facts.end(),
                     [](const ActivityDiaryFact* fact) { return isAttemptEvidence(fact->evidenceBasis, fact->text); });
}

}  // namespace

bool screenClaimText(std::string_view text) {
  return passesModelTextRule(text, static_cast<std::size_t>(maximumClaimCharacters));
}

bool respectsAttempts(std::string_view text, bool citesOnlyAttempts) {
  if (!citesOnlyAttempts) return true;
  const auto words = letterWords(text);
  const bool namesAttempt =
      std::any_of(words.begin(), words.end(), [](const std::string& word) { return isOneOf(word, attemptWords); });
  const bool claimsOutcome =
      std::any_of(words.begin(), words.end(), [](const std::string& word) { return isOneOf(word, outcomeWords); });
  return namesAttempt && !claimsOutcome;
}

ActivityDiaryClaim claim(std::size_t index, const std::string& text, const std::vector<std::string>& factIDs,
                         const FactsByID& factsByID) {
  if (!screenClaimText(text)) refuse();
  if (factIDs.empty() || factIDs.size() > maximumClaimFacts) refuse();
  if (!allDistinct(factIDs)) refuse();
  const auto cited = citedFacts(factIDs, factsByID);
  if (!respectsAttempts(text, allAttempts(cited))) refuse();
  return ActivityDiaryClaim::make("claim-" + std::to_string(index), text, cited);
}

std::vector<ActivityDiaryClaim> claims(const std::vector<ActivityNarrativeDraftClaim>& drafts,
                                       const std::vector<ActivityDiaryFact>& facts) {
  FactsByID factsByID;
  factsByID.reserve(facts.size());
  for (const auto& fact : facts) {
    if (!factsByID.emplace(fact.id, &fact).second) refuse();
  }
  if (drafts.empty() || drafts.size() > maximumClaims) refuse();
  std::vector<ActivityDiaryClaim> result;
  result.reserve(drafts.size());
  for (std::size_t index = 0; index < drafts.size(); ++index) {
    result.push_back(claim(index, drafts[index].text, drafts[index].factIDs, factsByID));
  }
  return result;
}

bool claimsMatchFacts(const std::vector<ActivityDiaryClaim>& stored, const std::vector<ActivityDiaryFact>& facts) {
  std::vector<ActivityNarrativeDraftClaim> drafts;
  drafts.reserve(stored.size());
  for (const auto& claim : stored) drafts.push_back({claim.text, claim.factIDs});
  try {
    return claims(drafts, facts) == stored;
  } catch (const ActivityProcessingFailure&) {
    return false;
  }
}

std::string narrativeText(const std::vector<ActivityDiaryClaim>& claims) {
  std::string text(narrativeOpening);
  for (std::size_t index = 0; index < claims.size(); ++index) {
    if (index > 0) text += "\n\n";
    text += claims[index].text + " [" + std::to_string(index + 1) + "]";
  }
  return text;
}

}  // namespace tessaryn::ActivityNarrativeSynthesis
