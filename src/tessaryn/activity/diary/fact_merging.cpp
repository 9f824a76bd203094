// Belongs to diary.hpp: which facts are narratable, the source of each and the merging of one seen again.

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "tessaryn/activity/diary/diary.hpp"
#include "tessaryn/activity/evidence/story.hpp"
#include "tessaryn/activity/evidence/work_contexts.hpp"
#include "tessaryn/foundation/core/case_name.hpp"
#include "tessaryn/foundation/core/last_distinct.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn {
namespace {

// The labels under which the capture writes what the user was seen doing.
constexpr auto interactionLabels = std::to_array<std::string_view>(
    {"Viewed: ", "Observed state change: ", "Activation attempt: ", "Keyboard action attempt: ", "Observed outcome: "});
constexpr std::size_t minimumInteractionCharacters = 12;
constexpr std::size_t maximumInteractionCharacters = 400;

bool isPrompt(const std::optional<ActivityWorkRole>& role) {
  return role == ActivityWorkRole::request || role == ActivityWorkRole::question;
}

bool isObservedInteraction(const ActivityDiaryFact& fact) {
  return fact.evidenceBasis == ActivityEvidenceBasis::observedInteraction;
}

bool isVisiblePrompt(std::string_view text) {
  return ActivityWorkContexts::visibleRequestRole(ActivityStory::statementText(text)).has_value();
}

bool isLabelledInteraction(std::string_view text) {
  const std::size_t characters = characterCount(text);
  if (characters < minimumInteractionCharacters || characters > maximumInteractionCharacters) return false;
  return std::ranges::any_of(interactionLabels, [&](std::string_view label) { return text.starts_with(label); });
}

std::string basisName(const ActivityDiaryFact& fact) {
  return std::string(caseName(fact.evidenceBasis.value_or(ActivityEvidenceBasis::visibleMaterial)));
}

// The same statement from the same source under the same basis, however it was spaced or
// attributed; an observed interaction is one event, so only its own sightings share its key.
std::string mergeKey(const ActivityDiaryFact& fact) {
  std::string key = basisName(fact) + ":" + ActivityDiary::sourceKey(fact) + "\n" +
                    collapsedWhitespace(ActivityStory::statementText(fact.text));
  if (isObservedInteraction(fact)) key += "\n" + fact.id;
  return key;
}

Date latestTime(const ActivityDiaryFact& fact) { return fact.lastObservedAt.value_or(fact.observedAt); }

// Provenance beyond a fact's limits keeps its latest entries.
void mergeSighting(ActivityDiaryFact& kept, const ActivityDiaryFact& sighting) {
  kept.periodIDs = lastDistinct(std::move(kept.periodIDs), sighting.periodIDs, ActivityDiaryFact::maximumPeriodIDs);
  kept.observationIDs =
      lastDistinct(std::move(kept.observationIDs), sighting.observationIDs, ActivityDiaryFact::maximumObservationIDs);
  kept.lastObservedAt = std::max(latestTime(kept), latestTime(sighting));
  // The wording of a prompt is what the user asked, so a later prompt's wording wins.
  if (isPrompt(sighting.workRole)) {
    kept.workRole = sighting.workRole;
    kept.text = sighting.text;
  } else if (!kept.workRole) {
    kept.workRole = sighting.workRole;
  }
  const auto none = std::vector<std::string>{};
  kept.discoveryReferenceIDs =
      lastDistinct(kept.discoveryReferenceIDs.value_or(none), sighting.discoveryReferenceIDs.value_or(none),
                   std::numeric_limits<std::size_t>::max());
}

// A statement is seen again and again in a day, and the rules over its text are the costly part of
// telling whether a fact may be told; so each text is judged once per merge.
class NarratableFacts {
 public:
  bool contains(const ActivityDiaryFact& fact) {
    if (isPrompt(fact.workRole)) {
      return fact.evidenceBasis == ActivityEvidenceBasis::visibleMaterial &&
             judged(prompts_, fact.text, isVisiblePrompt);
    }
    if (isObservedInteraction(fact)) return isLabelledInteraction(fact.text);
    return judged(statements_, fact.text, ActivityStory::isStoryStatement);
  }

 private:
  using Verdicts = std::unordered_map<std::string_view, bool>;

  static bool judged(Verdicts& verdicts, std::string_view text, bool (*rule)(std::string_view)) {
    const auto found = verdicts.find(text);
    if (found != verdicts.end()) return found->second;
    const bool verdict = rule(text);
    verdicts.emplace(text, verdict);
    return verdict;
  }

  Verdicts prompts_;
  Verdicts statements_;
};

std::vector<std::size_t> positionsByTime(const std::vector<ActivityDiaryFact>& facts) {
  std::vector<std::size_t> positions(facts.size());
  std::iota(positions.begin(), positions.end(), std::size_t{0});
  std::stable_sort(positions.begin(), positions.end(),
                   [&](std::size_t a, std::size_t b) { return facts[a].observedAt < facts[b].observedAt; });
  return positions;
}

}  // namespace

// A request or question counts only when it was on screen: one typed or copied may never have been
// sent.
bool ActivityDiary::isNarratableFact(const ActivityDiaryFact& fact) {
  if (isPrompt(fact.workRole)) {
    return fact.evidenceBasis == ActivityEvidenceBasis::visibleMaterial && isVisiblePrompt(fact.text);
  }
  if (isObservedInteraction(fact)) return isLabelledInteraction(fact.text);
  return ActivityStory::isStoryStatement(fact.text);
}

std::string ActivityDiary::sourceKey(const ActivityDiaryFact& fact) {
  if (fact.sourceDocumentID) return *fact.sourceDocumentID;
  if (fact.sourceReferenceIDs.empty()) return fact.subject;
  auto references = fact.sourceReferenceIDs;
  std::sort(references.begin(), references.end());
  std::string key;
  for (std::size_t index = 0; index < references.size(); ++index) {
    if (index > 0) key += ",";
    key += references[index];
  }
  return key;
}

std::vector<ActivityDiaryFact> ActivityDiary::mergedFacts(const std::vector<ActivityDiaryFact>& facts,
                                                          std::size_t limit) {
  std::vector<ActivityDiaryFact> merged;
  std::unordered_map<std::string, std::size_t> positionOfKey;
  NarratableFacts narratable;
  for (const auto position : positionsByTime(facts)) {
    const ActivityDiaryFact& fact = facts[position];
    if (!narratable.contains(fact)) continue;
    const auto [found, added] = positionOfKey.try_emplace(mergeKey(fact), merged.size());
    if (added) {
      merged.push_back(fact);
    } else {
      mergeSighting(merged[found->second], fact);
    }
  }
  if (merged.size() > limit) return selectFacts(merged, limit);
  return merged;
}

}  // namespace tessaryn
