// Belongs to diary.hpp: the diary made from the sources alone, without a model, and the positions of its facts.

#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "tessaryn/activity/diary/diary.hpp"
#include "tessaryn/activity/diary/outcome_pairing.hpp"
#include "tessaryn/activity/sources/document_context.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view conversationSubject = "Conversation unverified";
constexpr std::string_view untitled = "Activity";
constexpr std::size_t titleApps = 3;

std::vector<std::string> sortedDistinct(std::vector<std::string> values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

bool isComplete(const ActivityDiary& diary) {
  return diary.endedAt <= diary.generatedAt && diary.missingSummaries == 0 &&
         std::all_of(diary.children.begin(), diary.children.end(),
                     [](const ActivityDiaryChild& child) { return child.complete; });
}

std::string titleOf(const std::vector<std::string>& appNames) {
  std::string title;
  for (std::size_t index = 0; index < std::min(appNames.size(), titleApps); ++index) {
    if (index > 0) title += ", ";
    title += appNames[index];
  }
  title = std::string(characterPrefix(title, ActivityDiary::maximumTitleCharacters));
  return title.empty() ? std::string(untitled) : title;
}

std::size_t distinctIDs(const std::vector<ActivityDiaryFact>& facts) {
  std::unordered_set<std::string_view> ids;
  for (const auto& fact : facts) ids.insert(fact.id);
  return ids.size();
}

using ReferenceIDs = std::unordered_set<std::string_view>;

// The references seen in an assistant's chat application.
ReferenceIDs conversationReferenceIDs(const std::vector<ActivitySourceReference>& references) {
  ReferenceIDs ids;
  for (const auto& reference : references) {
    if (ActivityDocumentContext::isConversationApp(reference.appID)) ids.insert(reference.id);
  }
  return ids;
}

// A chat window shows the assistant's words beside the user's, so a statement of no known basis
// read there is attributed to no source.
ActivityDiaryFact keptAsSeen(const ActivityDiaryFact& fact, const ReferenceIDs& conversationIDs) {
  if (fact.evidenceBasis) return fact;
  const bool seenInConversation = std::any_of(fact.sourceReferenceIDs.begin(), fact.sourceReferenceIDs.end(),
                                              [&](const std::string& id) { return conversationIDs.contains(id); });
  if (!seenInConversation) return fact;
  ActivityDiaryFact unverified = fact;
  unverified.subject = std::string(conversationSubject);
  unverified.sourceReferenceIDs.clear();
  return unverified;
}

// The given facts as the diary keeps them, with what a ten-minute window showed after each click.
std::vector<ActivityDiaryFact> keptFacts(ActivityDiaryLevel level, const std::vector<ActivityDiaryFact>& facts,
                                         const std::vector<ActivitySourceReference>& references) {
  const auto conversationIDs = conversationReferenceIDs(references);
  std::vector<ActivityDiaryFact> kept;
  kept.reserve(facts.size());
  for (const auto& fact : facts) kept.push_back(keptAsSeen(fact, conversationIDs));
  if (level == ActivityDiaryLevel::tenMinutes) {
    auto outcomes = ActivityOutcomePairing::pair(kept);
    kept.insert(kept.end(), std::make_move_iterator(outcomes.begin()), std::make_move_iterator(outcomes.end()));
  }
  return ActivityDiary::mergedFacts(kept, ActivityDiary::sourceBasedFactLimit);
}

}  // namespace

ActivityDiary ActivityDiary::sourceBased(ActivityDiaryLevel level, Date containing,
                                         std::vector<ActivityDiaryChild> children,
                                         const std::vector<ActivityDiaryFact>& facts,
                                         const std::vector<ActivitySourceReference>& sourceReferences,
                                         std::vector<std::string> appIDs, std::vector<std::string> appNames,
                                         std::int64_t missingSummaries, std::int64_t omittedFacts, Date generatedAt) {
  ActivityDiary diary;
  diary.level = level;
  diary.startedAt = periodStart(level, containing);
  diary.id = periodID(level, diary.startedAt);
  diary.endedAt = diary.startedAt + periodSeconds(level);
  diary.generatedAt = generatedAt;
  diary.storyVersion = sourceBasedStoryVersion;
  diary.children = std::move(children);
  diary.missingSummaries = missingSummaries;
  diary.sourceReferences = ActivitySourceReference::merged(sourceReferences);
  diary.appIDs = sortedDistinct(std::move(appIDs));
  diary.appNames = sortedDistinct(std::move(appNames));
  diary.coverageComplete = isComplete(diary);

  diary.facts = keptFacts(level, facts, sourceReferences);
  const auto dropped = static_cast<std::int64_t>(distinctIDs(facts)) - static_cast<std::int64_t>(diary.facts.size());
  diary.omittedFacts = saturatingAdd(omittedFacts, std::max<std::int64_t>(dropped, 0));
  diary.workEpisodes = ActivityWorkEpisode::episodes(diary.facts);

  diary.title = titleOf(diary.appNames);
  diary.text = sourceBasedText(diary.facts, {}, sourceBasedTextFacts);
  diary.model = std::string(sourceBasedModel);
  diary.narrativePending = !diary.facts.empty();
  return diary;
}

ActivityDiaryFact ActivityDiary::sourceBasedFact(const ActivityDiaryFact& fact,
                                                 const std::vector<ActivitySourceReference>& references) {
  return keptAsSeen(fact, conversationReferenceIDs(references));
}

std::unordered_map<std::string, std::size_t> ActivityDiary::factPositions() const {
  std::vector<std::size_t> order(facts.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (facts[a].observedAt != facts[b].observedAt) return facts[a].observedAt < facts[b].observedAt;
    return facts[a].id < facts[b].id;
  });
  std::unordered_map<std::string, std::size_t> positions;
  positions.reserve(facts.size());
  for (std::size_t position = 0; position < order.size(); ++position)
    positions.try_emplace(facts[order[position]].id, position);
  return positions;
}

}  // namespace tessaryn
