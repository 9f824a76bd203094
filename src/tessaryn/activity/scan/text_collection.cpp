#include "tessaryn/activity/scan/text_collection.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "tessaryn/activity/blocks/text_evidence.hpp"
#include "tessaryn/activity/records/capture_findings.hpp"
#include "tessaryn/activity/text/capture_excerpt.hpp"
#include "tessaryn/activity/text/text_quality.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn {
namespace {

using Candidate = ActivityTextCollection::Candidate;
using ReadText = ActivityTextCollection::ReadText;

constexpr std::int64_t readRoomPerCharacter = 12;
constexpr std::int64_t minimumExcerptRoom = 4000;
constexpr std::int64_t maximumInterfaceCharacters = 300;
/// Texts chosen from the substantive ones however small the budget: the first and the last three.
constexpr std::size_t alwaysChosen = 4;

std::int64_t characters(std::string_view text) { return static_cast<std::int64_t>(characterCount(text)); }

int rankOf(ActivityContentRegion region) { return static_cast<int>(region); }

// A position that is not finite orders nothing; it counts as unknown.
std::optional<double> usablePosition(std::optional<double> position) {
  if (position && std::isfinite(*position)) return position;
  return std::nullopt;
}

// --- Reading order ---

std::optional<std::size_t> firstMainCandidate(const std::vector<Candidate>& candidates) {
  std::optional<std::size_t> first;
  double firstKey = 0;
  for (std::size_t index = 0; index < candidates.size(); ++index) {
    const Candidate& candidate = candidates[index];
    if (candidate.region != ActivityContentRegion::main) continue;
    const double key = usablePosition(candidate.viewportPosition).value_or(static_cast<double>(candidate.visitOrder));
    if (!first || key < firstKey) {
      first = index;
      firstKey = key;
    }
  }
  return first;
}

// Higher regions first; the first main candidate leads its region; then positions from the bottom
// up, a candidate with a position before one without; then the order of the walk.
bool readsBefore(const Candidate& x, const Candidate& y, bool xIsFirstMain, bool yIsFirstMain) {
  if (x.region != y.region) return rankOf(x.region) > rankOf(y.region);
  if (xIsFirstMain != yIsFirstMain) return xIsFirstMain;
  const auto xPosition = usablePosition(x.viewportPosition);
  const auto yPosition = usablePosition(y.viewportPosition);
  if (xPosition && yPosition && *xPosition != *yPosition) return *xPosition > *yPosition;
  if (xPosition.has_value() != yPosition.has_value()) return xPosition.has_value();
  return x.visitOrder < y.visitOrder;
}

// --- Choosing within the budget ---

int budgetRank(const ReadText& text) {
  if (text.region == ActivityContentRegion::navigation) return 0;
  if (text.bodyLikeCharacters > 0) return 4;
  return text.labelOnly ? 1 : 2;
}

std::vector<std::size_t> rankedOrder(const std::vector<ReadText>& texts) {
  std::vector<std::size_t> order(texts.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const ReadText& x = texts[a];
    const ReadText& y = texts[b];
    if (budgetRank(x) != budgetRank(y)) return budgetRank(x) > budgetRank(y);
    if (x.region != y.region) return rankOf(x.region) > rankOf(y.region);
    return x.visitOrder < y.visitOrder;
  });
  return order;
}

bool isSubstantive(const ReadText& text) {
  return text.region != ActivityContentRegion::navigation && text.bodyLikeCharacters > 0;
}

// The substantive texts top to bottom, a text with a position before one without.
std::vector<std::size_t> substantiveOrder(const std::vector<ReadText>& texts, const std::vector<std::size_t>& ranked) {
  std::vector<std::size_t> order;
  std::copy_if(ranked.begin(), ranked.end(), std::back_inserter(order),
               [&](std::size_t index) { return isSubstantive(texts[index]); });
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const auto x = usablePosition(texts[a].viewportPosition);
    const auto y = usablePosition(texts[b].viewportPosition);
    if (x && y && *x != *y) return *x < *y;
    if (x.has_value() != y.has_value()) return x.has_value();
    return texts[a].visitOrder < texts[b].visitOrder;
  });
  return order;
}

// When not all fit, the first and the last ones are chosen: the head of the content and its latest
// part, then as many of the others from the bottom up as the budget holds.
std::vector<std::size_t> chosenSubstantive(const std::vector<ReadText>& texts, const std::vector<std::size_t>& order,
                                           std::int64_t budget) {
  std::int64_t need = 0;
  for (std::size_t index : order) need = saturatingAdd(need, characters(texts[index].text) + 1);
  if (order.empty() || budget >= need) return order;

  std::vector<bool> chosen(order.size(), false);
  chosen[0] = true;
  std::size_t count = 1;
  std::int64_t used = characters(texts[order[0]].text);
  for (std::size_t position = order.size() - 1; position > 0; --position) {
    const std::int64_t cost = characters(texts[order[position]].text) + 1;
    if (count < alwaysChosen || used + cost <= budget) {
      chosen[position] = true;
      ++count;
      used = saturatingAdd(used, cost);
    }
  }
  std::vector<std::size_t> selected;
  for (std::size_t position = 0; position < order.size(); ++position) {
    if (chosen[position]) selected.push_back(order[position]);
  }
  return selected;
}

// The figures of the output as its parts are cut.
struct Output {
  std::vector<std::string> parts;
  std::int64_t mainCharacters = 0;
  std::int64_t navigationCharacters = 0;
  std::int64_t labelLikeCharacters = 0;
  std::int64_t labelLikeParts = 0;
  std::int64_t substantiveCharacters = 0;
  bool truncated = false;
};

class OutputBuilder {
 public:
  OutputBuilder(const std::vector<ReadText>& texts, std::int64_t maximumCharacters)
      : texts_(texts),
        remaining_(maximumCharacters),
        interfaceRoom_(std::min(maximumCharacters, maximumInterfaceCharacters)),
        anySubstantive_(
            std::any_of(texts.begin(), texts.end(), [](const ReadText& t) { return t.bodyLikeCharacters > 0; })) {}

  void build(const std::vector<std::size_t>& selected, const std::vector<std::int64_t>& shares,
             const std::vector<std::size_t>& rest) {
    for (std::size_t position = 0; position < selected.size(); ++position) {
      if (!add(texts_[selected[position]], shares[position])) return;
    }
    for (std::size_t index : rest) {
      if (!add(texts_[index], std::nullopt)) return;
    }
  }

  Output finish() && { return std::move(output_); }

 private:
  bool sharesInterfaceRoom(const ReadText& text) const {
    return text.region == ActivityContentRegion::navigation || (text.labelOnly && anySubstantive_);
  }

  bool add(const ReadText& text, std::optional<std::int64_t> share) {
    if (remaining_ < 1) {
      output_.truncated = true;
      return false;
    }
    const bool separated = !output_.parts.empty();
    const std::int64_t available = remaining_ - (separated ? 1 : 0);
    std::int64_t room = available;
    if (share) {
      room = std::min(*share, available);
    } else if (sharesInterfaceRoom(text)) {
      room = std::min(interfaceRoom_, available);
    }
    if (room <= 0) {
      output_.truncated = true;
      return true;
    }
    std::string part = ActivityCaptureExcerpt::excerpt(text.text, room);
    const std::int64_t count = characters(part);
    remaining_ -= count + (separated ? 1 : 0);
    countPart(text, part, count);
    if (room < characters(text.text)) output_.truncated = true;
    output_.parts.push_back(std::move(part));
    return true;
  }

  void countPart(const ReadText& text, const std::string& part, std::int64_t count) {
    if (text.region == ActivityContentRegion::main) output_.mainCharacters += count;
    if (text.region == ActivityContentRegion::navigation) {
      output_.navigationCharacters += count;
      countLabelLike(count);
      interfaceRoom_ -= count;
    } else if (text.labelOnly) {
      if (anySubstantive_) interfaceRoom_ -= count;
      countLabelLike(count);
    }
    if (text.bodyLikeCharacters > 0) {
      output_.substantiveCharacters += ActivityTextQuality::bodyLikeCharacters(part);
    }
  }

  void countLabelLike(std::int64_t count) {
    output_.labelLikeCharacters += count;
    ++output_.labelLikeParts;
  }

  const std::vector<ReadText>& texts_;
  std::int64_t remaining_;
  std::int64_t interfaceRoom_;
  bool anySubstantive_;
  Output output_;
};

std::string joinedParts(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t index = 0; index < parts.size(); ++index) {
    if (index > 0) text += '\n';
    text += parts[index];
  }
  return text;
}

}  // namespace

ActivityTextCollection::ActivityTextCollection(std::int64_t maximumCharacters)
    : maximumCharacters_(std::max<std::int64_t>(maximumCharacters, 0)),
      readRoom_(saturatingMultiply(readRoomPerCharacter, std::max<std::int64_t>(1, maximumCharacters))),
      excerptRoom_(std::max(minimumExcerptRoom, maximumCharacters)) {}

std::vector<std::size_t> ActivityTextCollection::readingOrder() const {
  const auto first = firstMainCandidate(candidates_);
  std::vector<std::size_t> order(candidates_.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return readsBefore(candidates_[a], candidates_[b], a == first, b == first);
  });
  return order;
}

void ActivityTextCollection::takeText(std::size_t index, const std::string& text) {
  const Candidate& candidate = candidates_[index];
  if (!isBlank(text)) {
    ActivityTextBlock block;
    block.id = Uuid::random();
    block.text = text;
    block.source = ActivityCaptureMethod::accessibility;
    block.bounds = candidate.bounds;
    block.region = candidate.region;
    keyedBlocks_.emplace_back(candidate.visitOrder, std::move(block));
  }
  std::string excerpt = ActivityCaptureExcerpt::excerpt(text, excerptRoom_);
  // The excerpt is the text itself whenever the text fits, so a change means it was shortened.
  if (excerpt != text) excerpted_ = true;
  if (isBlank(excerpt) || !seen_.insert(excerpt).second) return;

  charactersRead_ = saturatingAdd(charactersRead_, characters(excerpt));
  const bool navigation = candidate.region == ActivityContentRegion::navigation;
  ReadText read{.text = std::move(excerpt),
                .region = candidate.region,
                .visitOrder = candidate.visitOrder,
                .viewportPosition = candidate.viewportPosition,
                .bodyLikeCharacters = 0,
                .labelOnly = false};
  read.bodyLikeCharacters = navigation ? 0 : ActivityTextQuality::bodyLikeCharacters(read.text);
  read.labelOnly = ActivityTextQuality::isLabelLikeText(read.text);
  readTexts_.push_back(std::move(read));
}

ActivityTextSample ActivityTextCollection::finish(std::int64_t inspectedNodes, std::int64_t excludedNodes,
                                                  bool walkIncomplete, bool truncated) && {
  truncated = truncated || excerpted_;
  const std::vector<std::size_t> ranked = rankedOrder(readTexts_);
  const std::vector<std::size_t> substantive = substantiveOrder(readTexts_, ranked);
  const std::vector<std::size_t> selected = chosenSubstantive(readTexts_, substantive, maximumCharacters_);
  if (selected.size() < substantive.size()) truncated = true;

  std::vector<std::int64_t> needs;
  needs.reserve(selected.size());
  for (std::size_t index : selected) needs.push_back(characters(readTexts_[index].text));
  const auto separators = static_cast<std::int64_t>(selected.empty() ? 0 : selected.size() - 1);
  const std::vector<std::int64_t> shares =
      ActivityCaptureExcerpt::allocate(needs, std::max<std::int64_t>(maximumCharacters_ - separators, 0));

  std::vector<std::size_t> rest;
  std::copy_if(ranked.begin(), ranked.end(), std::back_inserter(rest),
               [&](std::size_t index) { return !isSubstantive(readTexts_[index]); });
  OutputBuilder builder(readTexts_, maximumCharacters_);
  builder.build(selected, shares, rest);
  const Output output = std::move(builder).finish();
  truncated = truncated || output.truncated;

  ActivityTextSample sample;
  ActivityCaptureMetrics& metrics = sample.metrics;
  metrics.visitedNodes = inspectedNodes;
  metrics.textCandidates = static_cast<std::int64_t>(candidates_.size());
  metrics.readableNodes = static_cast<std::int64_t>(output.parts.size());
  metrics.skippedSubtrees = excludedNodes;
  metrics.bounded = isCaptureLimited({.walkGaps = truncated});
  metrics.mainTextCharacters = output.mainCharacters;
  metrics.navigationTextCharacters = output.navigationCharacters;
  metrics.substantiveTextCharacters = output.substantiveCharacters;
  metrics.navigationHeavy = ActivityTextQuality::isNavigationHeavy(output.substantiveCharacters,
                                                                   output.labelLikeCharacters, output.labelLikeParts);

  const std::string joined = joinedParts(output.parts);
  sample.text = std::string(characterPrefix(joined, static_cast<std::size_t>(maximumCharacters_)));
  std::stable_sort(keyedBlocks_.begin(), keyedBlocks_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ActivityTextBlock> blocks;
  blocks.reserve(keyedBlocks_.size());
  for (auto& [key, block] : keyedBlocks_) blocks.push_back(std::move(block));
  sample.evidence = ActivityTextEvidence::selecting(ActivityTextBlock::merged(blocks, false), 0, 0, walkIncomplete);
  sample.incomplete = truncated;
  return sample;
}

}  // namespace tessaryn
