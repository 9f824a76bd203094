#include "tessaryn/library/search/transcript_search_position.hpp"

#include <string_view>

#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/text_offsets.hpp"
#include "tessaryn/foundation/text/utf16.hpp"

namespace tessaryn {
namespace {

// The passage's blocks, or one text block over its whole text when it has none.
std::vector<AgentChatBlock> blocksOf(const Segment& segment) {
  if (segment.agentBlocks && !segment.agentBlocks->empty()) return *segment.agentBlocks;
  AgentChatBlock whole;
  whole.kind = AgentChatBlockKind::text;
  whole.length = static_cast<std::int64_t>(utf16Length(segment.text));
  return {whole};
}

bool isIndexOf(std::int64_t index, std::size_t count) {
  return index >= 0 && static_cast<std::uint64_t>(index) < count;
}

// Whether the anchor's stretch lies inside the block; an end past the 64-bit range fits nothing.
bool liesInside(const TranscriptSearchAnchor& anchor, const AgentChatBlock& block) {
  const auto anchorEnd = checkedAdd(anchor.location, anchor.length);
  const auto blockEnd = checkedAdd(block.location, block.length);
  if (!anchorEnd || !blockEnd) return false;
  return anchor.location >= block.location && *anchorEnd <= *blockEnd;
}

// The byte offset of a UTF-16 position in the text, when it is one.
std::optional<std::size_t> byteOffsetOf(std::string_view text, std::int64_t utf16Offset) {
  if (utf16Offset < 0) return std::nullopt;
  return byteOffsetFromUtf16(text, static_cast<std::size_t>(utf16Offset));
}

}  // namespace

std::optional<TranscriptSearchPosition> TranscriptSearchPosition::resolve(const TranscriptSearchAnchor& anchor,
                                                                          const std::vector<Segment>& segments) {
  if (!isIndexOf(anchor.message, segments.size())) return std::nullopt;
  const Segment& segment = segments[static_cast<std::size_t>(anchor.message)];
  const std::vector<AgentChatBlock> blocks = blocksOf(segment);
  if (!isIndexOf(anchor.block, blocks.size())) return std::nullopt;
  const AgentChatBlock& block = blocks[static_cast<std::size_t>(anchor.block)];
  if (!liesInside(anchor, block)) return std::nullopt;

  const auto blockStart = byteOffsetOf(segment.text, block.location);
  const auto passageStart = byteOffsetOf(segment.text, anchor.location);
  if (!blockStart || !passageStart) return std::nullopt;
  const std::string_view before = std::string_view(segment.text).substr(*blockStart, *passageStart - *blockStart);
  const auto characters = static_cast<std::int64_t>(characterCount(before));
  return TranscriptSearchPosition{anchor.message, anchor.block, block.kind == AgentChatBlockKind::text ? characters : 0,
                                  characters};
}

}  // namespace tessaryn
