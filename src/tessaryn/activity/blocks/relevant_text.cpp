// Belongs to text_block.hpp: a block's relevance score, the ranking by it and the relevant text within a limit.

#include <algorithm>
#include <numeric>

#include "tessaryn/activity/blocks/text_block.hpp"
#include "tessaryn/activity/text/relevance.hpp"
#include "tessaryn/activity/text/text_quality.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

constexpr std::int64_t navigationPenalty = 20;
constexpr std::int64_t proseBonus = 4;

}  // namespace

std::int64_t ActivityTextBlock::relevanceScore() const {
  std::int64_t score = ActivityRelevance::score(text);
  if (region == ActivityContentRegion::navigation) score -= navigationPenalty;
  if (!ActivityTextQuality::isLabelLikeText(text)) score += proseBonus;
  return score;
}

std::vector<std::size_t> ActivityTextBlock::byRelevance(const std::vector<ActivityTextBlock>& blocks) {
  // Scored once each, before the sort, not inside its comparator.
  std::vector<std::int64_t> scores;
  scores.reserve(blocks.size());
  for (const auto& block : blocks) scores.push_back(block.relevanceScore());
  std::vector<std::size_t> ranking(blocks.size());
  std::iota(ranking.begin(), ranking.end(), 0);
  std::stable_sort(ranking.begin(), ranking.end(), [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
  return ranking;
}

std::string ActivityTextBlock::relevantText(std::int64_t limit, const std::vector<ActivityTextBlock>& blocks) {
  const std::int64_t room = std::max<std::int64_t>(limit, 0);
  std::int64_t used = 0;
  std::vector<std::size_t> chosen;
  for (const std::size_t position : byRelevance(blocks)) {
    const auto characters = static_cast<std::int64_t>(characterCount(blocks[position].text));
    // A line feed will join the text to the ones chosen before it.
    const std::int64_t needed = saturatingAdd<std::int64_t>(saturatingAdd(used, characters), chosen.empty() ? 0 : 1);
    if (needed > room) continue;
    chosen.push_back(position);
    used = needed;
  }

  std::string text;
  for (std::size_t index = 0; index < chosen.size(); ++index) {
    if (index > 0) text += '\n';
    text += blocks[chosen[index]].text;
  }
  return text;
}

}  // namespace tessaryn
