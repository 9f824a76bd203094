// Belongs to text_block.hpp: the merging of blocks into reading order, by columns, and what continues a line.

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <tuple>

#include "tessaryn/activity/blocks/text_block.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/core/one_of.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/regex.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn {
namespace {

// Left edges this close (as a fraction of the window's width) stand in one column.
constexpr double columnTolerance = 0.035;
// Where a block without bounds sorts: after every real left edge, which is at most 1.
constexpr double missingBoundsEdge = 2;

// --- Line continuation ---

// The gap allowed between two lines of one paragraph: a share of the lower line's height, but
// never less than this.
constexpr double continuationGapShare = 0.65;
constexpr double smallestContinuationGap = 0.008;
constexpr std::size_t fewestUpperWords = 3;
constexpr std::size_t fewestLowerWords = 2;

// Words after which a sentence must go on.
constexpr auto continuingWords = std::to_array<std::string_view>({
    "the",
    "a",
    "an",
    "to",
    "for",
    "of",
    "with",
    "without",
    "requires",
    "until",
    "before",
    "after",
    "when",
    "if",
});

// An upper line that ends with one of these ends a sentence or a line of code.
constexpr auto finishingCharacters =
    std::to_array<std::string_view>({".", "!", "?", "。", "！", "？", ":", ";", "{", "}"});

bool containsCode(std::string_view text) { return text.find_first_of("{}=|") != std::string_view::npos; }

bool isListItem(std::string_view text) {
  static const Regex listItem(R"(^(?:[•*]|[0-9]+[.)])\s)");
  return listItem.matches(text);
}

bool sharesPlaceAndDocument(const ActivityTextBlock& upper, const ActivityTextBlock& lower) {
  if (upper.source != ActivityCaptureMethod::localOCR || lower.source != ActivityCaptureMethod::localOCR) return false;
  return upper.documentContext == lower.documentContext && upper.region != ActivityContentRegion::navigation;
}

bool liesJustBelow(const ActivityTextBounds& upper, const ActivityTextBounds& lower) {
  if (!(std::abs(upper.x - lower.x) < columnTolerance) || lower.y < upper.y) return false;
  const double gap = lower.y - (upper.y + upper.height);
  return gap <= std::max(continuationGapShare * lower.height, smallestContinuationGap);
}

bool fitsOneBlock(const ActivityTextBlock& upper, const ActivityTextBlock& lower) {
  const auto characters = characterCount(upper.text) + characterCount(lower.text) + 1;
  return characters <= static_cast<std::size_t>(ActivityTextBlock::maximumCharacters);
}

bool stopsMidSentence(const ActivityTextBlock& upper, const ActivityTextBlock& lower,
                      const std::vector<std::string_view>& upperWords) {
  const std::string_view last = characterSuffix(upper.text, 1);
  if (last.empty() || isOneOf(last, finishingCharacters)) return false;
  const bool lowerStartsLowerCase = !lower.text.empty() && isLowercase(decodeCodePoint(lower.text, 0).value);
  return lowerStartsLowerCase || last == "," || isOneOf(lowercased(upperWords.back()), continuingWords);
}

// --- Merge ---

// A sort key of left edges that is a strict weak ordering whatever the bounds hold: a missing
// edge sorts after every real one, and a non-finite one after all others.
struct LeftEdge {
  bool nonFinite = false;
  double x = 0;

  explicit LeftEdge(const ActivityTextBlock& block) {
    if (!block.bounds) {
      x = missingBoundsEdge;
    } else if (!std::isfinite(block.bounds->x)) {
      nonFinite = true;
    } else {
      x = block.bounds->x;
    }
  }

  bool operator<(const LeftEdge& other) const { return std::tie(nonFinite, x) < std::tie(other.nonFinite, other.x); }
};

struct Column {
  double x = 0;  ///< The left edge of the block that opened it.
  std::vector<ActivityTextBlock> blocks;
};

std::optional<std::size_t> columnFor(const std::vector<Column>& columns, double x) {
  std::optional<std::size_t> nearest;
  for (std::size_t index = 0; index < columns.size(); ++index) {
    if (!nearest || std::abs(columns[index].x - x) < std::abs(columns[*nearest].x - x)) nearest = index;
  }
  if (!nearest || std::abs(columns[*nearest].x - x) > columnTolerance) return std::nullopt;
  return nearest;
}

ActivityTextBlock joined(ActivityTextBlock upper, const ActivityTextBlock& lower) {
  upper.text += ' ';
  upper.text += lower.text;
  if (upper.bounds && lower.bounds) upper.bounds = ActivityTextBounds::united(*upper.bounds, *lower.bounds);
  upper.confidence = std::min(upper.confidence.value_or(1), lower.confidence.value_or(1));
  return upper;
}

// One column from top to bottom, with continued lines joined when asked.
std::vector<ActivityTextBlock> readColumn(std::vector<ActivityTextBlock> blocks, bool joiningLines) {
  std::stable_sort(blocks.begin(), blocks.end(),
                   [](const auto& a, const auto& b) { return a.bounds->y < b.bounds->y; });
  std::vector<ActivityTextBlock> output;
  for (auto& block : blocks) {
    if (joiningLines && !output.empty() && ActivityTextBlock::isLineContinuation(output.back(), block)) {
      output.back() = joined(std::move(output.back()), block);
    } else {
      output.push_back(std::move(block));
    }
  }
  return output;
}

}  // namespace

bool ActivityTextBlock::isLineContinuation(const ActivityTextBlock& upper, const ActivityTextBlock& lower) {
  if (!upper.bounds || !lower.bounds || !sharesPlaceAndDocument(upper, lower)) return false;
  if (!liesJustBelow(*upper.bounds, *lower.bounds)) return false;
  if (!fitsOneBlock(upper, lower)) return false;
  const auto upperWords = splitOnWhitespace(upper.text);
  if (upperWords.size() < fewestUpperWords || splitOnWhitespace(lower.text).size() < fewestLowerWords) return false;
  if (!stopsMidSentence(upper, lower, upperWords)) return false;
  return !isListItem(lower.text) && !containsCode(upper.text) && !containsCode(lower.text);
}

std::vector<ActivityTextBlock> ActivityTextBlock::merged(std::vector<ActivityTextBlock> blocks, bool joiningLines) {
  std::stable_sort(blocks.begin(), blocks.end(),
                   [](const auto& a, const auto& b) { return LeftEdge(a) < LeftEdge(b); });

  std::vector<Column> columns;
  std::vector<ActivityTextBlock> unplaced;
  for (auto& block : blocks) {
    if (!block.bounds || !block.bounds->isValid()) {
      unplaced.push_back(std::move(block));
      continue;
    }
    auto column = columnFor(columns, block.bounds->x);
    if (!column) {
      column = columns.size();
      columns.push_back({.x = block.bounds->x, .blocks = {}});
    }
    block.group = std::min(static_cast<std::int64_t>(*column), maximumGroup);
    columns[*column].blocks.push_back(std::move(block));
  }

  std::vector<ActivityTextBlock> ordered;
  for (auto& column : columns) {
    for (auto& block : readColumn(std::move(column.blocks), joiningLines)) ordered.push_back(std::move(block));
  }
  for (auto& block : unplaced) ordered.push_back(std::move(block));
  return ordered;
}

}  // namespace tessaryn
