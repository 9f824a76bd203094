// Belongs to text_evidence.hpp: the choice of a capture's blocks, split at sentences, by relevance within limits.

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <utility>

#include "tessaryn/activity/blocks/text_evidence.hpp"
#include "tessaryn/activity/text/sentences.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"

namespace tessaryn {
namespace {

// Room kept below the evidence's byte limit, so that what the caller adds still fits.
constexpr std::int64_t selectionByteBudget = ActivityTextEvidence::maximumEncodedBytes - 256;

std::int64_t charactersOf(const ActivityTextBlock& block) {
  return static_cast<std::int64_t>(characterCount(block.text));
}

// A block too long to keep whole, cut at its sentences; each sentence keeps the block's place.
std::vector<ActivityTextBlock> sentenceBlocks(const ActivityTextBlock& block) {
  if (!hasMoreCharactersThan(block.text, static_cast<std::size_t>(ActivityTextBlock::maximumCharacters))) return {};
  const auto sentences = ActivityFactualChecks::sentences(block.text);
  if (sentences.size() < 2) return {};
  std::vector<ActivityTextBlock> pieces;
  for (const std::string_view sentence : sentences) {
    ActivityTextBlock piece = block;
    piece.id = Uuid::random();
    piece.text = std::string(sentence);
    piece.fragment.reset();
    piece.logicalBlockID.reset();
    piece.originalUTF16Offset.reset();
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

std::vector<ActivityTextBlock> splitAtSentences(std::vector<ActivityTextBlock> blocks) {
  std::vector<ActivityTextBlock> working;
  for (auto& block : blocks) {
    auto pieces = sentenceBlocks(block);
    if (pieces.empty()) {
      working.push_back(std::move(block));
    } else {
      std::move(pieces.begin(), pieces.end(), std::back_inserter(working));
    }
  }
  return working;
}

std::optional<std::int64_t> encodedBytes(const ActivityTextBlock& block) {
  try {
    return static_cast<std::int64_t>(ActivityWire::encode(block).size());
  } catch (const json::EncodingError&) {
    return std::nullopt;
  }
}

// The compact JSON of an evidence is its fields around the array of blocks, so its size is that
// of the evidence without blocks, plus each block's own encoding and a comma between two. So each
// block is encoded once, not the whole list again for every candidate.
class EncodedSize {
 public:
  /// The size of the accepted blocks and `block` with the counts of `counts`; nothing when the
  /// block cannot be encoded.
  std::optional<std::int64_t> with(const ActivityTextBlock& block, const ActivityTextEvidence& counts) {
    pending_ = encodedBytes(block);
    if (!pending_) return std::nullopt;
    const std::int64_t commas = accepted_;
    const std::int64_t shell = ActivityTextEvidence::encodedByteCount(counts);
    return saturatingAdd(saturatingAdd(shell, blockBytes_), saturatingAdd(*pending_, commas));
  }

  /// Takes in the block measured last.
  void accept() {
    blockBytes_ = saturatingAdd(blockBytes_, pending_.value_or(0));
    accepted_ += 1;
  }

 private:
  std::int64_t blockBytes_ = 0;
  std::int64_t accepted_ = 0;
  std::optional<std::int64_t> pending_;
};

// The walk over the ranked blocks, with the counts of what it leaves out.
class Selection {
 public:
  Selection(std::int64_t omittedBlocks, std::int64_t omittedCharacters, bool incomplete)
      : counts_(ActivityTextEvidence::make({}, omittedBlocks, omittedCharacters, incomplete)) {}

  void consider(const ActivityTextBlock& block, std::size_t position) {
    if (!accepts(block)) {
      counts_.recordOmission(block);
      return;
    }
    accepted_.push_back(position);
    characters_ += charactersOf(block);
  }

  ActivityTextEvidence evidence(std::vector<ActivityTextBlock> working) {
    std::sort(accepted_.begin(), accepted_.end());
    ActivityTextEvidence evidence = counts_;
    for (const std::size_t position : accepted_) evidence.blocks.push_back(std::move(working[position]));
    return evidence;
  }

 private:
  bool accepts(const ActivityTextBlock& block) {
    if (!block.isValid()) return false;
    // An ID is spent when first met, so a later duplicate never slips in.
    if (!seenIDs_.insert(block.id).second) return false;
    if (static_cast<std::int64_t>(accepted_.size()) >= ActivityTextEvidence::maximumBlocks) return false;
    if (characters_ + charactersOf(block) > ActivityTextEvidence::maximumCharacters) return false;
    const auto bytes = size_.with(block, counts_);
    if (!bytes || *bytes > selectionByteBudget) return false;
    size_.accept();
    return true;
  }

  ActivityTextEvidence counts_;  ///< No blocks: the omission counts and the incomplete flag.
  std::vector<std::size_t> accepted_;
  std::set<Uuid> seenIDs_;
  std::int64_t characters_ = 0;
  EncodedSize size_;
};

}  // namespace

ActivityTextEvidence ActivityTextEvidence::selecting(std::vector<ActivityTextBlock> blocks, std::int64_t omittedBlocks,
                                                     std::int64_t omittedCharacters, bool incomplete) {
  omittedBlocks = std::clamp<std::int64_t>(omittedBlocks, 0, maximumOmittedBlocks);
  omittedCharacters = std::clamp<std::int64_t>(omittedCharacters, 0, maximumOmittedCharacters);
  std::vector<ActivityTextBlock> working = splitAtSentences(std::move(blocks));

  Selection selection(omittedBlocks, omittedCharacters, incomplete);
  for (const std::size_t position : ActivityTextBlock::byRelevance(working))
    selection.consider(working[position], position);
  return selection.evidence(std::move(working));
}

}  // namespace tessaryn
