#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "tessaryn/activity/blocks/text_block.hpp"
#include "tessaryn/activity/blocks/text_bounds.hpp"
#include "tessaryn/activity/scan/text_sample.hpp"
#include "tessaryn/activity/text/content_region.hpp"

namespace tessaryn {

/// The part of the text collector that does not depend on the tree: it orders the text candidates
/// the walk found, takes in the texts read from them, and chooses what fits the character budget.
class ActivityTextCollection {
 public:
  /// A node whose text may be read, in the order the walk found it.
  struct Candidate {
    ActivityContentRegion region = ActivityContentRegion::unknown;
    std::int64_t visitOrder = 0;  ///< 1-based position among the inspected nodes.
    std::optional<double> viewportPosition;
    std::optional<ActivityTextBounds> bounds;
  };

  explicit ActivityTextCollection(std::int64_t maximumCharacters);

  void addCandidate(const Candidate& candidate) { candidates_.push_back(candidate); }

  /// The positions of the candidates in reading order: main content first, its topmost text
  /// leading, then the rest of each region from the bottom up, so that a read cut short still
  /// holds the head and the latest content.
  std::vector<std::size_t> readingOrder() const;

  /// Whether the texts taken so far already reach 12 characters per budget character.
  bool isReadRoomUsed() const { return charactersRead_ >= readRoom_; }

  /// Takes the text read from candidate `index`: a block of it as read, and, unless it repeats an
  /// earlier text, its excerpt for the budget.
  void takeText(std::size_t index, const std::string& text);

  /// The sample, with the counts of the walk; `walkIncomplete` says the walk or the reading was
  /// cut short.
  ActivityTextSample finish(std::int64_t inspectedNodes, std::int64_t excludedNodes, bool walkIncomplete,
                            bool truncated) &&;

  /// A text that was read and kept for the budget.
  struct ReadText {
    std::string text;  ///< The excerpt of what was read.
    ActivityContentRegion region;
    std::int64_t visitOrder;
    std::optional<double> viewportPosition;
    std::int64_t bodyLikeCharacters;
    bool labelOnly;
  };

 private:
  std::int64_t maximumCharacters_;
  std::int64_t readRoom_;
  std::int64_t excerptRoom_;
  std::vector<Candidate> candidates_;
  std::vector<std::pair<std::int64_t, ActivityTextBlock>> keyedBlocks_;
  std::vector<ReadText> readTexts_;
  std::unordered_set<std::string> seen_;
  std::int64_t charactersRead_ = 0;
  bool excerpted_ = false;
};

}  // namespace tessaryn
