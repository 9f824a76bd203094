#include "tessaryn/activity/diary/work_episode.hpp"

#include <algorithm>
#include <array>
#include <ranges>
#include <unordered_map>
#include <unordered_set>

#include "tessaryn/activity/evidence/story.hpp"
#include "tessaryn/foundation/core/case_name.hpp"

namespace tessaryn {
namespace {

using FactRefs = std::vector<const ActivityDiaryFact*>;

// Documents whose identity a reader can open again; a bare title or an app's window is not one.
constexpr auto verifiableDocumentPrefixes =
    std::to_array<std::string_view>({"https://", "file://", "claude-artifact:"});

bool takesPart(const ActivityDiaryFact& fact) {
  return fact.workRole || fact.evidenceBasis == ActivityEvidenceBasis::observedInteraction;
}

bool isPrompt(const ActivityDiaryFact& fact) {
  return fact.workRole == ActivityWorkRole::request || fact.workRole == ActivityWorkRole::question;
}

Date latestTime(const ActivityDiaryFact& fact) { return fact.lastObservedAt.value_or(fact.observedAt); }

// The document when there is one (even an empty one); otherwise the subject and the set of
// discovery sources, so that the same sources listed in another order fall together.
std::string groupKey(const ActivityDiaryFact& fact) {
  if (fact.sourceDocumentID) return *fact.sourceDocumentID;
  auto discoveries = fact.discoveryReferenceIDs.value_or(std::vector<std::string>{});
  std::sort(discoveries.begin(), discoveries.end());
  std::string key = fact.subject + "\n";
  for (std::size_t index = 0; index < discoveries.size(); ++index) {
    if (index > 0) key += ",";
    key += discoveries[index];
  }
  return key;
}

struct Group {
  std::string key;
  Date earliest;
  std::vector<std::size_t> positions;  ///< In input order.
};

std::vector<Group> groupsByKey(const std::vector<ActivityDiaryFact>& facts) {
  std::vector<Group> groups;
  std::unordered_map<std::string, std::size_t> groupOfKey;
  for (std::size_t position = 0; position < facts.size(); ++position) {
    const ActivityDiaryFact& fact = facts[position];
    if (!takesPart(fact)) continue;
    auto key = groupKey(fact);
    const auto [found, added] = groupOfKey.try_emplace(key, groups.size());
    if (added) groups.push_back({std::move(key), fact.observedAt, {}});
    Group& group = groups[found->second];
    group.earliest = std::min(group.earliest, fact.observedAt);
    group.positions.push_back(position);
  }
  return groups;
}

FactRefs inTimeOrder(const std::vector<ActivityDiaryFact>& facts) {
  FactRefs ordered;
  ordered.reserve(facts.size());
  for (const auto& fact : facts) ordered.push_back(&fact);
  std::stable_sort(ordered.begin(), ordered.end(), [](const ActivityDiaryFact* a, const ActivityDiaryFact* b) {
    if (a->observedAt != b->observedAt) return a->observedAt < b->observedAt;
    return a->id < b->id;
  });
  return ordered;
}

// The latest requests and questions first, then the latest of everything else, each fact once.
FactRefs keptFacts(const FactRefs& timeOrder, const FactRefs& prompts) {
  FactRefs preference;
  std::unordered_set<std::string_view> seen;
  const auto prefer = [&](const ActivityDiaryFact* fact) {
    if (preference.size() < ActivityWorkEpisode::maximumKeptFacts && seen.insert(fact->id).second) {
      preference.push_back(fact);
    }
  };
  for (const auto* fact : prompts | std::views::reverse) prefer(fact);
  for (const auto* fact : timeOrder | std::views::reverse) prefer(fact);
  std::stable_sort(preference.begin(), preference.end(), [](const ActivityDiaryFact* a, const ActivityDiaryFact* b) {
    return a->observedAt < b->observedAt;
  });
  return preference;
}

std::vector<std::string> promptTexts(const FactRefs& prompts) {
  const std::size_t shown = std::min(prompts.size(), ActivityWorkEpisode::maximumVisiblePrompts);
  std::vector<std::string> texts;
  texts.reserve(shown);
  for (std::size_t index = prompts.size() - shown; index < prompts.size(); ++index) {
    texts.emplace_back(ActivityStory::statementText(prompts[index]->text));
  }
  return texts;
}

std::vector<std::string> sortedDistinct(std::vector<std::string> values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

std::string eventKind(const ActivityDiaryFact& fact) {
  if (!fact.workRole) return std::string(ActivityWorkEpisode::interactionEventKind);
  return std::string(caseName(*fact.workRole));
}

bool isVerifiableDocument(const std::optional<std::string>& documentID) {
  return documentID && std::ranges::any_of(verifiableDocumentPrefixes,
                                           [&](std::string_view prefix) { return documentID->starts_with(prefix); });
}

void describeKeptFacts(ActivityWorkEpisode& episode, const FactRefs& kept) {
  std::vector<std::string> sources, discoveries, kinds;
  episode.scopeVerified = true;
  for (const auto* fact : kept) {
    episode.factIDs.push_back(fact->id);
    sources.insert(sources.end(), fact->sourceReferenceIDs.begin(), fact->sourceReferenceIDs.end());
    if (fact->discoveryReferenceIDs) {
      discoveries.insert(discoveries.end(), fact->discoveryReferenceIDs->begin(), fact->discoveryReferenceIDs->end());
    }
    kinds.push_back(eventKind(*fact));
    episode.scopeVerified = episode.scopeVerified && isVerifiableDocument(fact->sourceDocumentID);
  }
  episode.sourceReferenceIDs = sortedDistinct(std::move(sources));
  episode.discoveryReferenceIDs = sortedDistinct(std::move(discoveries));
  episode.eventKinds = sortedDistinct(std::move(kinds));
}

}  // namespace

std::vector<ActivityWorkEpisode> ActivityWorkEpisode::episodes(const std::vector<ActivityDiaryFact>& facts) {
  auto groups = groupsByKey(facts);
  std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    if (a.earliest != b.earliest) return a.earliest < b.earliest;
    return a.key < b.key;
  });
  if (groups.size() > maximumEpisodes) groups.resize(maximumEpisodes);

  std::vector<ActivityWorkEpisode> episodes;
  episodes.reserve(groups.size());
  for (std::size_t index = 0; index < groups.size(); ++index) {
    std::vector<ActivityDiaryFact> members;
    members.reserve(groups[index].positions.size());
    for (const auto position : groups[index].positions) members.push_back(facts[position]);
    episodes.push_back(make(index, members));
  }
  return episodes;
}

ActivityWorkEpisode ActivityWorkEpisode::make(std::size_t index, const std::vector<ActivityDiaryFact>& facts) {
  const FactRefs timeOrder = inTimeOrder(facts);
  FactRefs prompts;
  std::copy_if(timeOrder.begin(), timeOrder.end(), std::back_inserter(prompts),
               [](const ActivityDiaryFact* fact) { return isPrompt(*fact); });
  const FactRefs kept = keptFacts(timeOrder, prompts);

  ActivityWorkEpisode episode;
  episode.id = "episode-" + std::to_string(index);
  episode.subject = timeOrder.empty() ? std::string(unverifiedSubject) : timeOrder.front()->subject;
  episode.startedAt = timeOrder.empty() ? Date::distantPast() : timeOrder.front()->observedAt;
  episode.lastObservedAt = Date::distantPast();
  for (const auto& fact : facts) episode.lastObservedAt = std::max(episode.lastObservedAt, latestTime(fact));
  episode.visiblePrompts = promptTexts(prompts);
  episode.omittedFacts = static_cast<std::int64_t>(facts.size() - kept.size());
  describeKeptFacts(episode, kept);
  return episode;
}

}  // namespace tessaryn
