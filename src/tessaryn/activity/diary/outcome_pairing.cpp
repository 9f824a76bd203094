#include "tessaryn/activity/diary/outcome_pairing.hpp"

#include <algorithm>
#include <numeric>
#include <string>

#include "tessaryn/foundation/core/fnv1a.hpp"
#include "tessaryn/foundation/core/last_distinct.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn::ActivityOutcomePairing {
namespace {

constexpr std::size_t attemptDetailCharacters = 120;
constexpr std::size_t outcomeDetailCharacters = 240;
constexpr std::string_view thenShown = "; then shown: ";
// The limits of a fact that a diary keeps.
constexpr std::size_t maximumPeriodIDs = 64;
constexpr std::size_t maximumObservationIDs = 8;

bool isActivationAttempt(const ActivityDiaryFact& fact) {
  return fact.evidenceBasis == ActivityEvidenceBasis::observedInteraction && fact.text.starts_with(attemptLabel);
}

// What appeared on screen, or a change of state the window reported; never another attempt.
bool showsOutcome(const ActivityDiaryFact& fact) {
  const auto basis = fact.evidenceBasis.value_or(ActivityEvidenceBasis::visibleMaterial);
  if (basis == ActivityEvidenceBasis::visibleMaterial) return true;
  return basis == ActivityEvidenceBasis::observedInteraction && fact.text.starts_with(stateChangeLabel);
}

std::string outcomeText(const ActivityDiaryFact& attempt, const ActivityDiaryFact& shown) {
  const std::string_view tried = std::string_view(attempt.text).substr(attemptLabel.size());
  return std::string(outcomeLabel) + std::string(characterPrefix(tried, attemptDetailCharacters)) +
         std::string(thenShown) + std::string(characterPrefix(shown.text, outcomeDetailCharacters));
}

ActivityDiaryFact outcomeOf(const ActivityDiaryFact& attempt, const ActivityDiaryFact& shown) {
  ActivityDiaryFact outcome;
  outcome.workRole = ActivityWorkRole::stateChange;
  outcome.evidenceBasis = ActivityEvidenceBasis::observedInteraction;
  outcome.sourceDocumentID = attempt.sourceDocumentID ? attempt.sourceDocumentID : shown.sourceDocumentID;
  outcome.id = "outcome-" + lowercaseHex(fnv1a64(attempt.id + "\n" + shown.id));
  outcome.text = outcomeText(attempt, shown);
  outcome.subject = attempt.subject;
  outcome.observedAt = shown.observedAt;
  outcome.periodIDs = lastDistinct(attempt.periodIDs, shown.periodIDs, maximumPeriodIDs);
  outcome.observationIDs = lastDistinct(attempt.observationIDs, shown.observationIDs, maximumObservationIDs);
  outcome.sourceReferenceIDs = lastDistinct(attempt.sourceReferenceIDs, shown.sourceReferenceIDs,
                                            attempt.sourceReferenceIDs.size() + shown.sourceReferenceIDs.size());
  return outcome;
}

}  // namespace

std::vector<ActivityDiaryFact> pair(const std::vector<ActivityDiaryFact>& facts) {
  std::vector<std::size_t> byTime(facts.size());
  std::iota(byTime.begin(), byTime.end(), std::size_t{0});
  std::stable_sort(byTime.begin(), byTime.end(),
                   [&](std::size_t a, std::size_t b) { return facts[a].observedAt < facts[b].observedAt; });

  std::vector<ActivityDiaryFact> outcomes;
  for (std::size_t position = 0; position < byTime.size(); ++position) {
    const ActivityDiaryFact& attempt = facts[byTime[position]];
    if (!isActivationAttempt(attempt)) continue;
    for (std::size_t later = position + 1; later < byTime.size(); ++later) {
      const ActivityDiaryFact& shown = facts[byTime[later]];
      const double delay = shown.observedAt - attempt.observedAt;
      if (delay > pairingSeconds) break;
      if (delay > 0 && shown.subject == attempt.subject && showsOutcome(shown)) {
        outcomes.push_back(outcomeOf(attempt, shown));
        break;
      }
    }
  }
  return outcomes;
}

}  // namespace tessaryn::ActivityOutcomePairing
