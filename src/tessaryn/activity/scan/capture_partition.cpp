#include "tessaryn/activity/scan/capture_partition.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "tessaryn/activity/blocks/capture_limits.hpp"
#include "tessaryn/activity/text/sentences.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/utf16.hpp"
#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn::ActivityCapturePartition {
namespace {

constexpr std::int64_t maximumPartBlocks = ActivityTextEvidence::maximumBlocks;
constexpr std::int64_t maximumPartCharacters = ActivityTextEvidence::maximumCharacters;
constexpr std::int64_t maximumEvidenceRoom = ActivityTextEvidence::maximumEncodedBytes;
// Written into a part while it is measured: the widest position a partition ever gives.
constexpr std::int64_t widestIndex = maximumParts - 1;

std::int64_t characters(std::string_view text) { return static_cast<std::int64_t>(characterCount(text)); }
std::int64_t bytes(std::string_view text) { return static_cast<std::int64_t>(text.size()); }
std::int64_t utf16Units(std::string_view text) { return static_cast<std::int64_t>(utf16Length(text)); }

[[noreturn]] void fail(std::string_view message) { throw TessarynError::configuration(std::string(message)); }

// --- Fragmenting ---

bool fitsBlockLimits(std::string_view text) {
  // A text of at most 1200 bytes has at most 1200 characters: most blocks need no counting.
  if (bytes(text) <= maximumBlockCharacters) return true;
  return bytes(text) <= maximumBlockBytes && !hasMoreCharactersThan(text, maximumBlockCharacters);
}

// Contiguous spans that end where the sentences end; whatever follows the last end is one more.
std::vector<std::string_view> sentenceSpans(std::string_view text) {
  std::vector<std::string_view> spans;
  std::size_t from = 0;
  ActivityFactualChecks::forEachSentence(text, [&](std::size_t, std::size_t end) {
    spans.push_back(text.substr(from, end - from));
    from = end;
  });
  if (from < text.size()) spans.push_back(text.substr(from));
  return spans;
}

// Cuts a piece into chunks of at most 1200 units and 8192 bytes. A unit is a character, or a
// Unicode scalar of a character that alone passes the byte limit.
class Chunker {
 public:
  std::vector<std::string_view> chunks(std::string_view piece) {
    piece_ = piece;
    for (const std::string_view character : Characters(piece)) {
      if (bytes(character) <= maximumBlockBytes) {
        take(character);
      } else {
        takeScalarByScalar(character);
      }
    }
    if (length_ > 0) close();
    return std::move(chunks_);
  }

 private:
  void takeScalarByScalar(std::string_view character) {
    for (auto scalar = CodePoints(character).begin(); scalar != CodePoints(character).end(); ++scalar) {
      const std::size_t length = decodeCodePoint(character, scalar.offset()).length;
      take(character.substr(scalar.offset(), length));
    }
  }

  void take(std::string_view unit) {
    const bool fits = units_ < maximumBlockCharacters && bytes_ + bytes(unit) <= maximumBlockBytes;
    if (length_ > 0 && !fits) close();
    if (length_ == 0) begin_ = static_cast<std::size_t>(unit.data() - piece_.data());
    length_ += unit.size();
    bytes_ += bytes(unit);
    ++units_;
  }

  void close() {
    chunks_.push_back(piece_.substr(begin_, length_));
    length_ = 0;
    bytes_ = 0;
    units_ = 0;
  }

  std::string_view piece_;
  std::vector<std::string_view> chunks_;
  std::size_t begin_ = 0;
  std::size_t length_ = 0;
  std::int64_t bytes_ = 0;
  std::int64_t units_ = 0;
};

// One block per chunk of a piece that starts at UTF-16 offset `start` of the source block's text;
// `source` holds the block's fields without its text.
void appendChunks(const ActivityTextBlock& source, std::string_view piece, std::int64_t start,
                  std::vector<ActivityTextBlock>& out) {
  const std::vector<std::string_view> chunks = Chunker().chunks(piece);
  const auto count = static_cast<std::int64_t>(chunks.size());
  const Uuid pieceID = Uuid::random();
  std::int64_t offset = start;
  for (std::int64_t index = 0; index < count; ++index) {
    const std::string_view chunk = chunks[static_cast<std::size_t>(index)];
    ActivityTextBlock block = source;
    block.text = std::string(chunk);
    block.id = index == 0 && start == 0 ? source.id : Uuid::random();
    block.logicalBlockID = source.id;
    block.originalUTF16Offset = offset;
    block.fragment.reset();
    if (count > 1) block.fragment = ActivityTextFragment{.blockID = pieceID, .index = index, .count = count};
    out.push_back(std::move(block));
    offset += utf16Units(chunk);
  }
}

// Gathers whole sentences into pieces within the block limits; a sentence that alone passes them
// is a piece of its own, which the chunker then cuts.
class PieceGatherer {
 public:
  PieceGatherer(const ActivityTextBlock& source, std::vector<ActivityTextBlock>& out)
      : source_(withoutText(source)), out_(out) {}

  void gather(std::string_view text) {
    for (const std::string_view span : sentenceSpans(text)) add(span);
    emitPending();
  }

 private:
  void add(std::string_view span) {
    const std::int64_t spanCharacters = characters(span);
    const std::int64_t spanBytes = bytes(span);
    if (pendingCharacters_ + spanCharacters > maximumBlockCharacters || pendingBytes_ + spanBytes > maximumBlockBytes) {
      emitPending();
    }
    if (spanCharacters <= maximumBlockCharacters && spanBytes <= maximumBlockBytes) {
      if (pending_.empty()) {
        pending_ = span;
        pendingStart_ = offset_;
      } else {
        pending_ = std::string_view(pending_.data(), pending_.size() + span.size());
      }
      pendingCharacters_ += spanCharacters;
      pendingBytes_ += spanBytes;
    } else {
      appendChunks(source_, span, offset_, out_);
    }
    offset_ += utf16Units(span);
  }

  void emitPending() {
    if (!pending_.empty()) appendChunks(source_, pending_, pendingStart_, out_);
    pending_ = {};
    pendingCharacters_ = 0;
    pendingBytes_ = 0;
  }

  // Each chunk takes the source's fields: its text would be copied once for each of them, thousands
  // of times for a long text.
  static ActivityTextBlock withoutText(const ActivityTextBlock& source) {
    ActivityTextBlock fields = source;
    fields.text.clear();
    return fields;
  }

  const ActivityTextBlock source_;
  std::vector<ActivityTextBlock>& out_;
  std::string_view pending_;
  std::int64_t pendingStart_ = 0;
  std::int64_t pendingCharacters_ = 0;
  std::int64_t pendingBytes_ = 0;
  std::int64_t offset_ = 0;
};

// --- Parts ---

std::int64_t wireBytes(const auto& value) { return bytes(ActivityWire::encode(value)); }

struct EvidenceCounts {
  std::int64_t omittedBlocks = 0;
  std::int64_t omittedCharacters = 0;
  bool incomplete = false;
};

EvidenceCounts countsOf(const ActivityObservation& observation) {
  if (!observation.textEvidence) return {};
  const ActivityTextEvidence& evidence = *observation.textEvidence;
  return {.omittedBlocks = evidence.omittedBlocks,
          .omittedCharacters = evidence.omittedCharacters,
          .incomplete = evidence.incomplete || evidence.omittedBlocks > 0 || evidence.omittedCharacters > 0};
}

ActivityTextEvidence evidenceOf(std::vector<ActivityTextBlock> blocks, const EvidenceCounts& counts) {
  return {.blocks = std::move(blocks),
          .omittedBlocks = counts.omittedBlocks,
          .omittedCharacters = counts.omittedCharacters,
          .incomplete = counts.incomplete};
}

// Part `index`, carrying `blocks`: a fresh ID after part 0, interactions only on part 0, source
// references pointing at this part alone, the text chosen from its own blocks, and the widest
// capture position, so that filling in the real one never makes it grow. It is built from the
// observation without its evidence, so that a capture of many blocks is not copied once per part.
ActivityObservation partOf(const ActivityObservation& bare, const EvidenceCounts& counts,
                           std::vector<ActivityTextBlock> blocks, std::int64_t index) {
  ActivityObservation part = bare;
  if (index > 0) {
    part.id = Uuid::random();
    part.interactions.reset();
  }
  part.capturePart = ActivityCapturePart{.captureID = bare.id, .index = widestIndex, .count = maximumParts};
  if (part.sourceReferences) {
    for (auto& reference : *part.sourceReferences) reference.observationIDs = {part.id};
  }
  part.text = ActivityTextBlock::relevantText(ActivityCaptureLimits::maximumObservationTextCharacters, blocks);
  part.textEvidence = evidenceOf(std::move(blocks), counts);
  return part;
}

ActivityObservation withoutEvidence(const ActivityObservation& observation) {
  ActivityObservation bare = observation;
  bare.textEvidence.reset();
  return bare;
}

// The room for the evidence of a part whose wire form without blocks is `emptyPartBytes` long:
// half of what the part leaves, so that its text, drawn from the same blocks, fits beside them.
std::int64_t evidenceRoom(std::int64_t emptyPartBytes) {
  return std::min((maximumPartBytes - emptyPartBytes - partReserveBytes) / 2, maximumEvidenceRoom);
}

// Packs blocks in order into lists whose evidence stays within the room. The measure of a list is
// exact: the evidence without blocks, each block's own encoding, and a comma between neighbours.
class Packer {
 public:
  Packer(std::int64_t base, std::int64_t firstRoom, std::int64_t laterRoom)
      : base_(base), firstRoom_(firstRoom), laterRoom_(laterRoom), measure_(base) {}

  void add(ActivityTextBlock block) {
    if (!block.isValid()) fail(invalidMetadataMessage);
    const std::int64_t size = wireBytes(block);
    const std::int64_t count = characters(block.text);
    const std::int64_t room = lists_.empty() ? firstRoom_ : laterRoom_;
    const std::int64_t comma = current_.empty() ? 0 : 1;
    const bool joins = static_cast<std::int64_t>(current_.size()) < maximumPartBlocks &&
                       characters_ + count <= maximumPartCharacters && saturatingAdd(measure_, size + comma) <= room;
    if (!joins) {
      closeCurrent();
      if (saturatingAdd(base_, size) > laterRoom_) fail(transportSafeguardMessage);
    }
    measure_ = saturatingAdd(measure_, size + (current_.empty() ? 0 : 1));
    characters_ += count;
    current_.push_back(std::move(block));
  }

  std::vector<std::vector<ActivityTextBlock>> finish() && {
    if (!current_.empty() || lists_.empty()) closeCurrent();
    return std::move(lists_);
  }

 private:
  // A list is closed even when empty: a block that does not fit beside the first part's metadata
  // moves to the second part.
  void closeCurrent() {
    if (static_cast<std::int64_t>(lists_.size()) >= maximumParts) fail(partSafeguardMessage);
    lists_.push_back(std::move(current_));
    current_.clear();
    measure_ = base_;
    characters_ = 0;
  }

  std::int64_t base_;
  std::int64_t firstRoom_;
  std::int64_t laterRoom_;
  std::vector<std::vector<ActivityTextBlock>> lists_;
  std::vector<ActivityTextBlock> current_;
  std::int64_t measure_;
  std::int64_t characters_ = 0;
};

ActivityObservation finishedPart(const ActivityObservation& bare, const EvidenceCounts& counts,
                                 std::vector<ActivityTextBlock> blocks, std::int64_t index, std::int64_t count) {
  ActivityObservation part = partOf(bare, counts, std::move(blocks), index);
  part.capturePart = ActivityCapturePart{.captureID = bare.id, .index = index, .count = count};
  const auto& evidence = part.textEvidence;
  if (!evidence || !ActivityTextBlock::validate(evidence->blocks, evidence->omittedBlocks, evidence->omittedCharacters,
                                                evidence->incomplete)) {
    fail(partValidationMessage);
  }
  if (wireBytes(part) > maximumPartBytes) fail(transportSafeguardMessage);
  return part;
}

}  // namespace

std::vector<ActivityTextBlock> fragment(const std::vector<ActivityTextBlock>& blocks) {
  std::vector<ActivityTextBlock> out;
  out.reserve(blocks.size());
  for (const auto& block : blocks) {
    if (fitsBlockLimits(block.text)) {
      out.push_back(block);
    } else {
      PieceGatherer(block, out).gather(block.text);
    }
  }
  return out;
}

std::vector<ActivityObservation> partition(const ActivityObservation& observation) {
  if (!observation.textEvidence) return {observation};
  std::vector<ActivityTextBlock> blocks = fragment(observation.textEvidence->blocks);
  const ActivityObservation bare = withoutEvidence(observation);
  const EvidenceCounts counts = countsOf(observation);

  const ActivityObservation first = partOf(bare, counts, {}, 0);
  const ActivityObservation later = partOf(bare, counts, {}, 1);
  const std::int64_t base = ActivityTextEvidence::encodedByteCount(evidenceOf({}, counts));
  Packer packer(base, evidenceRoom(wireBytes(first)), evidenceRoom(wireBytes(later)));
  for (auto& block : blocks) packer.add(std::move(block));
  std::vector<std::vector<ActivityTextBlock>> lists = std::move(packer).finish();

  const auto count = static_cast<std::int64_t>(lists.size());
  std::vector<ActivityObservation> parts;
  parts.reserve(lists.size());
  for (std::int64_t index = 0; index < count; ++index) {
    parts.push_back(finishedPart(bare, counts, std::move(lists[static_cast<std::size_t>(index)]), index, count));
  }
  return parts;
}

}  // namespace tessaryn::ActivityCapturePartition
