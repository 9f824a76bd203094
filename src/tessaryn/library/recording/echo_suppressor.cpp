#include "tessaryn/library/recording/echo_suppressor.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "tessaryn/foundation/core/merge_sort.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/unicode_properties.hpp"
#include "tessaryn/foundation/text/utf8.hpp"
#include "tessaryn/foundation/text/words.hpp"

namespace tessaryn {
namespace {

/// Every token and word list is cut here, which bounds one alignment to 301 x 301 cells.
constexpr std::size_t tokenLimit = 300;
/// A passage longer than this is only dropped for its time when references cover at least
/// `longPassageOverlapThreshold` of it: a long turn of the user's own often runs beside the other side.
constexpr double longPassageSeconds = 20.0;
constexpr double longPassageOverlapThreshold = 0.9;

/// A token or word as a number of this pass: equal numbers are equal texts. Words that keep no
/// letter or number are `unmatchable` and equal nothing, not even each other.
using TokenID = std::int32_t;
constexpr TokenID unmatchable = -1;

bool sameToken(TokenID first, TokenID second) { return first == second && first != unmatchable; }

class TokenTable {
 public:
  TokenID idOf(std::string text) {
    const auto [found, added] = ids_.try_emplace(std::move(text), static_cast<TokenID>(ids_.size()));
    return found->second;
  }

 private:
  std::unordered_map<std::string, TokenID> ids_;
};

bool isMine(const Segment& segment) { return std::holds_alternative<speaker::Me>(segment.speaker); }

bool isTokenByte(char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '\''; }

/// The runs of ASCII letters, digits and apostrophes of the lower-cased text, at most 300: the words
/// that the time and text rules count. Other characters, accented and non-Latin letters among them,
/// only separate tokens.
std::vector<TokenID> tokensOf(std::string_view text, TokenTable& table) {
  const std::string lower = lowercased(text);
  std::vector<TokenID> tokens;
  std::size_t index = 0;
  while (index < lower.size() && tokens.size() < tokenLimit) {
    if (!isTokenByte(lower[index])) {
      ++index;
      continue;
    }
    const std::size_t begin = index;
    while (index < lower.size() && isTokenByte(lower[index])) ++index;
    tokens.push_back(table.idOf(lower.substr(begin, index - begin)));
  }
  return tokens;
}

/// Whether any code point is a letter or a number in any script. A passage without one is noise
/// (a cough, a dash) that is echo whenever it is short; a passage in a script without ASCII tokens
/// is speech.
bool hasLetterOrNumber(std::string_view text) {
  for (std::size_t offset = 0; offset < text.size();) {
    const DecodedCodePoint decoded = decodeCodePoint(text, offset);
    if (isLetter(decoded.value) || isNumber(decoded.value)) return true;
    offset += decoded.length;
  }
  return false;
}

/// The word as the word rule compares it: its letters, numbers and apostrophes, lower-cased, with
/// the marks that follow a kept letter. A word that keeps nothing matches no other word.
TokenID matchTokenOf(std::string_view word, TokenTable& table) {
  const std::string lower = lowercased(word);
  std::string kept;
  bool keepsMarks = false;
  for (std::size_t offset = 0; offset < lower.size();) {
    const DecodedCodePoint decoded = decodeCodePoint(lower, offset);
    const char32_t codePoint = decoded.value;
    const bool keep =
        isLetter(codePoint) || isNumber(codePoint) || codePoint == U'\'' || (keepsMarks && isMark(codePoint));
    if (keep) kept.append(lower, offset, decoded.length);
    if (!isMark(codePoint)) keepsMarks = keep;
    offset += decoded.length;
  }
  return kept.empty() ? unmatchable : table.idOf(std::move(kept));
}

std::vector<TokenID> matchTokensOf(const std::vector<std::string_view>& words, TokenTable& table) {
  std::vector<TokenID> tokens;
  tokens.reserve(words.size());
  for (const std::string_view word : words) tokens.push_back(matchTokenOf(word, table));
  return tokens;
}

std::span<const TokenID> firstTokens(const std::vector<TokenID>& tokens) {
  return std::span(tokens).first(std::min(tokens.size(), tokenLimit));
}

void appendUpToLimit(std::vector<TokenID>& to, const std::vector<TokenID>& from) {
  const std::size_t room = tokenLimit - std::min(tokenLimit, to.size());
  to.insert(to.end(), from.begin(), from.begin() + static_cast<std::ptrdiff_t>(std::min(room, from.size())));
}

/// The length of a longest common subsequence, kept in two rows.
std::size_t lcsLength(std::span<const TokenID> first, std::span<const TokenID> second) {
  std::vector<std::size_t> previous(second.size() + 1, 0);
  std::vector<std::size_t> current(second.size() + 1, 0);
  for (const TokenID token : first) {
    for (std::size_t column = 1; column <= second.size(); ++column) {
      current[column] = sameToken(token, second[column - 1]) ? previous[column - 1] + 1
                                                             : std::max(previous[column], current[column - 1]);
    }
    std::swap(previous, current);
  }
  return previous[second.size()];
}

/// The indices of `mine` on one longest common subsequence with `theirs`, ascending. Walking back,
/// ties drop a token of `mine`, so of equal alignments the one that matches later words wins.
std::vector<std::size_t> lcsMatchedIndices(std::span<const TokenID> mine, std::span<const TokenID> theirs) {
  const std::size_t columns = theirs.size() + 1;
  std::vector<std::uint16_t> table((mine.size() + 1) * columns, 0);
  const auto cell = [&](std::size_t row, std::size_t column) -> std::uint16_t& {
    return table[row * columns + column];
  };
  for (std::size_t row = 1; row <= mine.size(); ++row) {
    for (std::size_t column = 1; column < columns; ++column) {
      cell(row, column) = sameToken(mine[row - 1], theirs[column - 1])
                              ? static_cast<std::uint16_t>(cell(row - 1, column - 1) + 1)
                              : std::max(cell(row - 1, column), cell(row, column - 1));
    }
  }
  std::vector<std::size_t> matched;
  std::size_t row = mine.size();
  std::size_t column = theirs.size();
  while (row > 0 && column > 0) {
    if (sameToken(mine[row - 1], theirs[column - 1])) {
      matched.push_back(row - 1);
      --row;
      --column;
    } else if (cell(row - 1, column) >= cell(row, column - 1)) {
      --row;
    } else {
      --column;
    }
  }
  std::ranges::reverse(matched);
  return matched;
}

/// Marks the indices that lie on runs of consecutive indices at least `minimumRun` long.
void markRuns(const std::vector<std::size_t>& indices, std::int64_t minimumRun, std::vector<bool>& mask) {
  std::size_t runStart = 0;
  for (std::size_t position = 1; position <= indices.size(); ++position) {
    const bool runGoesOn = position < indices.size() && indices[position] == indices[position - 1] + 1;
    if (runGoesOn) continue;
    if (static_cast<std::int64_t>(position - runStart) >= minimumRun) {
      for (std::size_t index = runStart; index < position; ++index) mask[indices[index]] = true;
    }
    runStart = position;
  }
}

/// A reference passage, tokenised once per pass.
struct Reference {
  const Segment* segment = nullptr;
  std::vector<TokenID> tokens;
  std::vector<TokenID> matchTokens;
};

/// The references by start, with the latest end up to each, so that the ones near a time are
/// found without visiting the rest.
class ReferenceIndex {
 public:
  ReferenceIndex(const std::vector<Segment>& segments, TokenTable& table) {
    for (const Segment& segment : segments) {
      if (isMine(segment)) continue;
      references_.push_back(
          Reference{&segment, tokensOf(segment.text, table), matchTokensOf(splitOnWhitespace(segment.text), table)});
    }
    mergeSort(references_, [](const Reference& a, const Reference& b) { return a.segment->start < b.segment->start; });
    double latest = -std::numeric_limits<double>::infinity();
    for (const Reference& reference : references_) {
      starts_.push_back(reference.segment->start);
      latest = std::max(latest, reference.segment->end);
      latestEnds_.push_back(latest);
    }
  }

  const Reference& at(std::size_t index) const { return references_[index]; }

  /// The references that start at or before `startsBy` and end at or after `endsFrom`, in order.
  std::vector<std::size_t> within(double startsBy, double endsFrom) const {
    std::vector<std::size_t> found;
    auto index = static_cast<std::size_t>(std::ranges::upper_bound(starts_, startsBy) - starts_.begin());
    while (index > 0) {
      --index;
      if (latestEnds_[index] < endsFrom) break;
      if (references_[index].segment->end >= endsFrom) found.push_back(index);
    }
    std::ranges::reverse(found);
    return found;
  }

  /// The references whose start lies within [from, to], in order.
  std::vector<std::size_t> startingBetween(double from, double to) const {
    const auto first = std::ranges::lower_bound(starts_, from) - starts_.begin();
    const auto last = std::ranges::upper_bound(starts_, to) - starts_.begin();
    std::vector<std::size_t> found;
    for (auto index = first; index < last; ++index) found.push_back(static_cast<std::size_t>(index));
    return found;
  }

 private:
  std::vector<Reference> references_;
  std::vector<double> starts_;
  std::vector<double> latestEnds_;
};

/// The share of [start, end] that the union of the references covers, capped at 1.
double timeOverlapFraction(const ReferenceIndex& references, double start, double end) {
  double covered = 0;
  std::optional<std::pair<double, double>> open;
  for (const std::size_t index : references.within(end, start)) {
    const Segment& reference = *references.at(index).segment;
    const double pieceStart = std::max(start, reference.start);
    const double pieceEnd = std::min(end, reference.end);
    if (!(pieceEnd > pieceStart)) continue;
    if (open && pieceStart <= open->second) {
      open->second = std::max(open->second, pieceEnd);
      continue;
    }
    if (open) covered += open->second - open->first;
    open = std::pair(pieceStart, pieceEnd);
  }
  if (open) covered += open->second - open->first;
  return std::min(1.0, covered / (end - start));
}

/// One pass over the passages, with the result it builds.
class Pass {
 public:
  Pass(const EchoSuppressor& settings, const std::vector<Segment>& segments)
      : settings_(settings), references_(segments, table_) {}

  void take(const Segment& segment) {
    if (!isMine(segment)) {
      result_.kept.push_back(segment);
      return;
    }
    judge(segment);
  }

  EchoSuppressionResult finish() { return std::move(result_); }

 private:
  void judge(const Segment& mine) {
    const std::vector<TokenID> tokens = tokensOf(mine.text, table_);
    if (isCoveredInTime(mine, tokens)) {
      drop(mine);
      ++result_.droppedByOverlap;
      return;
    }
    if (isShortEcho(mine, tokens)) {
      drop(mine);
      ++result_.droppedShort;
      return;
    }
    const std::vector<std::size_t> nearby =
        references_.within(mine.end + settings_.window, mine.start - settings_.window);
    if (isTextEcho(tokens, nearby)) {
      drop(mine);
      return;
    }
    if (settings_.wordLevel && !nearby.empty()) {
      trimRepeatedWords(mine, nearby);
      return;
    }
    result_.kept.push_back(mine);
  }

  bool timeRulesApply(const Segment& mine) const { return settings_.overlapThreshold < 1 && mine.end - mine.start > 0; }

  bool isShort(const std::vector<TokenID>& tokens) const {
    return static_cast<std::int64_t>(tokens.size()) < settings_.minimumTokens;
  }

  bool isCoveredInTime(const Segment& mine, const std::vector<TokenID>& tokens) const {
    if (!timeRulesApply(mine) || isShort(tokens)) return false;
    double threshold = settings_.overlapThreshold;
    if (mine.end - mine.start > longPassageSeconds) threshold = std::max(threshold, longPassageOverlapThreshold);
    return timeOverlapFraction(references_, mine.start, mine.end) >= threshold;
  }

  bool isShortEcho(const Segment& mine, const std::vector<TokenID>& tokens) const {
    if (!isShort(tokens)) return false;
    if (tokens.empty() && !hasLetterOrNumber(mine.text)) return true;
    if (!tokens.empty() && phraseRecurs(mine, tokens)) return true;
    return timeRulesApply(mine) &&
           timeOverlapFraction(references_, mine.start, mine.end) >= settings_.shortOverlapThreshold;
  }

  /// Whether the passage's tokens occur, whole and in a row, in a reference that starts near it or
  /// overlaps it.
  bool phraseRecurs(const Segment& mine, const std::vector<TokenID>& tokens) const {
    std::vector<std::size_t> candidates =
        references_.startingBetween(mine.start - settings_.shortEchoWindow, mine.start + settings_.shortEchoWindow);
    for (const std::size_t index : references_.within(mine.end, mine.start)) {
      const Segment& reference = *references_.at(index).segment;
      if (reference.start < mine.end && reference.end > mine.start) candidates.push_back(index);
    }
    for (const std::size_t index : candidates) {
      const std::vector<TokenID>& theirs = references_.at(index).tokens;
      if (std::ranges::search(theirs, tokens).begin() != theirs.end()) return true;
    }
    return false;
  }

  bool isTextEcho(const std::vector<TokenID>& tokens, const std::vector<std::size_t>& nearby) const {
    if (isShort(tokens) || nearby.empty()) return false;
    const auto count = static_cast<double>(tokens.size());
    double best = 0;
    std::vector<TokenID> context;
    for (const std::size_t index : nearby) {
      const std::vector<TokenID>& theirs = references_.at(index).tokens;
      best = std::max(best, static_cast<double>(lcsLength(tokens, theirs)) / count);
      appendUpToLimit(context, theirs);
    }
    // An echo may run across two reference passages.
    best = std::max(best, static_cast<double>(lcsLength(tokens, context)) / count);
    return best >= settings_.dropThreshold;
  }

  void trimRepeatedWords(const Segment& mine, const std::vector<std::size_t>& nearby) {
    const std::vector<std::string_view> words = splitOnWhitespace(mine.text);
    const std::vector<bool> mask = repeatedWordMask(matchTokensOf(words, table_), nearby);
    std::string remainder;
    std::int64_t remaining = 0;
    std::int64_t removed = 0;
    for (std::size_t index = 0; index < words.size(); ++index) {
      if (mask[index]) {
        ++removed;
        continue;
      }
      if (remaining > 0) remainder += ' ';
      remainder += words[index];
      ++remaining;
    }
    if (removed == 0) {
      result_.kept.push_back(mine);
      return;
    }
    result_.removedTokens += removed;
    if (remaining < settings_.minimumTokens) {
      drop(mine);
      return;
    }
    Segment trimmed = mine;
    trimmed.text = std::move(remainder);
    result_.kept.push_back(std::move(trimmed));
    ++result_.trimmed;
  }

  /// The words that lie on runs of at least `minimumRun` repeated in one nearby reference or, when
  /// there are several, in all of them read as one text. Words past the 300th are never marked.
  std::vector<bool> repeatedWordMask(const std::vector<TokenID>& mine, const std::vector<std::size_t>& nearby) const {
    std::vector<bool> mask(mine.size(), false);
    if (settings_.minimumRun <= 0) return mask;
    const std::span<const TokenID> aligned = firstTokens(mine);
    std::vector<TokenID> joined;
    for (const std::size_t index : nearby) {
      const std::vector<TokenID>& theirs = references_.at(index).matchTokens;
      markRuns(lcsMatchedIndices(aligned, firstTokens(theirs)), settings_.minimumRun, mask);
      appendUpToLimit(joined, theirs);
    }
    if (nearby.size() > 1) markRuns(lcsMatchedIndices(aligned, joined), settings_.minimumRun, mask);
    return mask;
  }

  void drop(const Segment& mine) { result_.dropped.push_back(mine); }

  const EchoSuppressor& settings_;
  TokenTable table_;
  ReferenceIndex references_;
  EchoSuppressionResult result_;
};

}  // namespace

std::int64_t EchoSuppressionResult::droppedByText() const {
  return static_cast<std::int64_t>(dropped.size()) - droppedByOverlap - droppedShort;
}

EchoSuppressionResult EchoSuppressor::suppress(const std::vector<Segment>& segments) const {
  Pass pass(*this, segments);
  for (const Segment& segment : segments) pass.take(segment);
  return pass.finish();
}

}  // namespace tessaryn
