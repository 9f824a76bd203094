// Belongs to diary.hpp: the choice of the facts to tell within a count and a budget of characters.

#include <algorithm>
#include <array>
#include <ranges>
#include <set>
#include <unordered_set>

#include "tessaryn/activity/diary/diary.hpp"
#include "tessaryn/activity/evidence/semantic_selection.hpp"
#include "tessaryn/activity/evidence/story.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view goalFacet = "Question / goal";
constexpr std::string_view contextFacet = "Context";
constexpr std::string_view developmentFacet = "Reported development";
constexpr std::string_view progressRole = "progress";
// What is still open or was settled: the one such fact a reader most needs is the latest.
constexpr auto openPointFacets = std::to_array<std::string_view>(
    {"Open / next", "Constraint / blocker", "Reported development", "Choice / direction"});

// Each chosen fact also costs its heading and line breaks in a rendered account.
constexpr std::int64_t factOverheadCharacters = 100;
// Short selections take fewer developments, so that they leave room for other kinds of fact.
constexpr std::size_t largeSelection = 10;
constexpr std::size_t smallSelectionDevelopments = 2;
constexpr std::size_t largeSelectionDevelopments = 3;
// Only a selection this large spends a pick on the first fact that is more than context.
constexpr std::size_t firstSubstanceSelection = 20;

bool isPrompt(const ActivityDiaryFact& fact) {
  return fact.workRole == ActivityWorkRole::request || fact.workRole == ActivityWorkRole::question;
}

// The eligible facts in time order, with what every rule of the choice asks of each, worked out
// once.
class Candidates {
 public:
  Candidates(const std::vector<ActivityDiaryFact>& facts, const std::vector<std::string>& preferredIDs) {
    for (const auto& fact : facts) {
      if (ActivityDiary::isNarratableFact(fact)) byTime_.push_back(&fact);
    }
    std::stable_sort(byTime_.begin(), byTime_.end(), [](const ActivityDiaryFact* a, const ActivityDiaryFact* b) {
      if (a->observedAt != b->observedAt) return a->observedAt < b->observedAt;
      return a->id < b->id;
    });
    const std::unordered_set<std::string_view> preferred(preferredIDs.begin(), preferredIDs.end());
    for (const auto* fact : byTime_) {
      preferred_.push_back(preferred.contains(fact->id));
      ranks_.push_back(ActivitySemanticSelection::statementRank(fact->text));
      facets_.push_back(ActivityStory::facet(fact->text));
      sourceKeys_.push_back(ActivityDiary::sourceKey(*fact));
    }
  }

  std::size_t size() const { return byTime_.size(); }
  const ActivityDiaryFact& fact(std::size_t position) const { return *byTime_[position]; }
  std::string_view facet(std::size_t position) const { return facets_[position]; }
  const std::string& sourceKey(std::size_t position) const { return sourceKeys_[position]; }

  // Preferred facts first, then higher statement ranks, then later facts.
  std::vector<std::size_t> rankingOrder() const {
    std::vector<std::size_t> order(size());
    for (std::size_t position = 0; position < size(); ++position) order[position] = position;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      if (preferred_[a] != preferred_[b]) return preferred_[a];
      if (ranks_[a] != ranks_[b]) return ranks_[a] > ranks_[b];
      return a > b;
    });
    return order;
  }

  std::optional<std::size_t> first(auto&& matches) const {
    for (std::size_t position = 0; position < size(); ++position) {
      if (matches(position)) return position;
    }
    return std::nullopt;
  }

  std::optional<std::size_t> last(auto&& matches) const {
    for (std::size_t position = size(); position > 0; --position) {
      if (matches(position - 1)) return position - 1;
    }
    return std::nullopt;
  }

 private:
  std::vector<const ActivityDiaryFact*> byTime_;
  std::vector<bool> preferred_;
  std::vector<std::int64_t> ranks_;
  std::vector<std::string_view> facets_;
  std::vector<std::string> sourceKeys_;
};

void pickDevelopments(const Candidates& candidates, const std::vector<std::size_t>& ranking, std::size_t limit,
                      std::vector<std::size_t>& picks) {
  const std::size_t allowed = limit < largeSelection ? smallSelectionDevelopments : largeSelectionDevelopments;
  std::set<std::string_view> sources;
  for (const auto position : ranking) {
    if (sources.size() >= allowed) return;
    if (candidates.facet(position) != developmentFacet) continue;
    if (sources.contains(candidates.sourceKey(position))) continue;
    if (ActivitySemanticSelection::roleLabel(candidates.fact(position).text) != progressRole) continue;
    sources.insert(candidates.sourceKey(position));
    picks.push_back(position);
  }
}

void pickUncoveredFacets(const Candidates& candidates, const std::vector<std::size_t>& ranking,
                         std::vector<std::size_t>& picks) {
  std::set<std::string_view> covered;
  for (const auto position : picks) covered.insert(candidates.facet(position));
  for (const auto position : ranking) {
    const auto facet = candidates.facet(position);
    if (facet != contextFacet && covered.insert(facet).second) picks.push_back(position);
  }
}

void pickLatestOfEachSource(const Candidates& candidates, std::vector<std::size_t>& picks) {
  std::set<std::string_view> sources;
  for (std::size_t position = candidates.size(); position > 0; --position) {
    if (sources.insert(candidates.sourceKey(position - 1)).second) picks.push_back(position - 1);
  }
}

// The facts that make the selection balanced: one of each kind a reader looks for, a few
// developments from distinct sources, and every source at least once.
std::vector<std::size_t> balancingPicks(const Candidates& candidates, const std::vector<std::size_t>& ranking,
                                        std::size_t limit) {
  std::vector<std::size_t> picks;
  const auto add = [&](std::optional<std::size_t> position) {
    if (position) picks.push_back(*position);
  };
  add(candidates.last(
      [&](std::size_t at) { return candidates.fact(at).evidenceBasis == ActivityEvidenceBasis::observedInteraction; }));
  add(candidates.first([&](std::size_t at) { return candidates.facet(at) == goalFacet; }));
  add(candidates.last([&](std::size_t at) {
    return std::ranges::find(openPointFacets, candidates.facet(at)) != openPointFacets.end();
  }));
  if (limit >= firstSubstanceSelection) {
    add(candidates.first([&](std::size_t at) { return candidates.facet(at) != contextFacet; }));
  }
  pickDevelopments(candidates, ranking, limit, picks);
  pickUncoveredFacets(candidates, ranking, picks);
  pickLatestOfEachSource(candidates, picks);
  return picks;
}

std::vector<std::size_t> priorityList(const Candidates& candidates, std::size_t limit) {
  const auto ranking = candidates.rankingOrder();
  std::vector<std::size_t> priority;
  for (std::size_t position = candidates.size(); position > 0; --position) {
    if (isPrompt(candidates.fact(position - 1))) priority.push_back(position - 1);
  }
  const auto picks = balancingPicks(candidates, ranking, limit);
  priority.insert(priority.end(), picks.begin(), picks.end());
  priority.insert(priority.end(), ranking.begin(), ranking.end());
  return priority;
}

std::int64_t costOf(const ActivityDiaryFact& fact) {
  return static_cast<std::int64_t>(characterCount(fact.text) + characterCount(fact.subject)) + factOverheadCharacters;
}

}  // namespace

std::vector<ActivityDiaryFact> ActivityDiary::selectFacts(const std::vector<ActivityDiaryFact>& facts,
                                                          std::size_t limit, std::int64_t budget,
                                                          const std::vector<std::string>& preferredIDs) {
  const Candidates candidates(facts, preferredIDs);
  std::vector<bool> chosen(candidates.size(), false);
  std::size_t chosenCount = 0;
  std::int64_t used = 0;
  for (const auto position : priorityList(candidates, limit)) {
    if (chosenCount >= limit) break;
    if (chosen[position]) continue;
    const std::int64_t cost = costOf(candidates.fact(position));
    if (budget - used < cost) continue;
    chosen[position] = true;
    chosenCount += 1;
    used += cost;
  }

  std::vector<ActivityDiaryFact> selected;
  selected.reserve(chosenCount);
  for (std::size_t position = 0; position < candidates.size(); ++position) {
    if (chosen[position]) selected.push_back(candidates.fact(position));
  }
  return selected;
}

}  // namespace tessaryn
