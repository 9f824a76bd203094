#include "tessaryn/library/chats/views/agent_chat_reading_page.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "tessaryn/foundation/core/fnv1a.hpp"
#include "tessaryn/foundation/text/graphemes.hpp"
#include "tessaryn/foundation/text/text_offsets.hpp"
#include "tessaryn/foundation/text/utf16.hpp"
#include "tessaryn/library/model/speaker.hpp"

namespace tessaryn {
namespace {

constexpr std::string_view unavailableRange = "Unavailable block range";

/// Byte offsets of a UTF-16 range, when it lies inside the text and both ends fall between code
/// points.
struct ByteSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

std::optional<ByteSpan> byteSpanOf(std::string_view text, AgentChatTextRange range) {
  if (range.location < 0 || range.length < 0) return std::nullopt;
  const auto location = static_cast<std::uint64_t>(range.location);
  const auto length = static_cast<std::uint64_t>(range.length);
  if (location + length < location) return std::nullopt;
  const auto begin = byteOffsetFromUtf16(text, location);
  const auto end = byteOffsetFromUtf16(text, location + length);
  if (!begin || !end) return std::nullopt;
  return ByteSpan{*begin, *end};
}

/// The first characters of a text, at most `limit` of them.
struct CharacterPrefix {
  std::size_t bytes = 0;
  std::int64_t characters = 0;
};

CharacterPrefix prefixOf(std::string_view text, std::int64_t limit) {
  CharacterPrefix prefix;
  for (auto character = Characters(text).begin(); character != std::default_sentinel && prefix.characters < limit;
       ++character) {
    prefix.bytes = character.offset() + (*character).size();
    ++prefix.characters;
  }
  return prefix;
}

/// The text after its first `count` characters; empty when it has no more.
std::string_view afterCharacters(std::string_view text, std::int64_t count) {
  return text.substr(prefixOf(text, count).bytes);
}

std::vector<AgentChatBlock> blocksOfMessage(const Segment& segment, const std::string& role) {
  if (segment.agentBlocks && !segment.agentBlocks->empty()) return *segment.agentBlocks;
  const auto length = static_cast<std::int64_t>(utf16Length(segment.text));
  return {AgentChatBlock{classifyChatItem(role), std::nullopt, std::nullopt, 0, length}};
}

/// The message being read: its role, text and blocks, made once per message and shared by its pieces.
struct OpenMessage {
  std::int64_t index = -1;
  std::string role;
  std::shared_ptr<const std::string> text;
  std::vector<AgentChatBlock> blocks;
};

class PageBuilder {
 public:
  PageBuilder(const std::vector<Segment>& segments, AgentChatCursor cursor, std::int64_t characterLimit,
              std::int64_t blockLimit)
      : segments_(segments),
        position_{std::max<std::int64_t>(cursor.message, 0), std::max<std::int64_t>(cursor.block, 0),
                  std::max<std::int64_t>(cursor.character, 0)},
        budget_(std::max<std::int64_t>(characterLimit, 1)),
        blockLimit_(static_cast<std::size_t>(std::max<std::int64_t>(blockLimit, 1))) {}

  AgentChatReadingPage build() {
    if (!messageRemains()) return {};
    while (page_.blocks.size() < blockLimit_ && budget_ >= 1) {
      const OpenMessage& message = open();
      if (position_.block >= static_cast<std::int64_t>(message.blocks.size())) {
        if (!nextMessage()) return std::move(page_);
        continue;
      }
      if (!emitCurrentBlock(message)) continue;
      // A text block that was cut ends the page; the next one picks it up where it stopped.
      if (position_.character > 0) break;
      if (position_.block >= static_cast<std::int64_t>(message.blocks.size()) && !nextMessage()) {
        return std::move(page_);
      }
    }
    if (messageRemains()) page_.next = position_;
    return std::move(page_);
  }

 private:
  bool messageRemains() const { return position_.message < static_cast<std::int64_t>(segments_.size()); }

  /// Moves to the start of the next message; false when there is none.
  bool nextMessage() {
    position_ = {position_.message + 1, 0, 0};
    return messageRemains();
  }

  const OpenMessage& open() {
    if (message_.index == position_.message) return message_;
    const Segment& segment = segments_[static_cast<std::size_t>(position_.message)];
    message_.index = position_.message;
    message_.role = displayName(segment.speaker);
    message_.text = std::make_shared<const std::string>(segment.text);
    message_.blocks = blocksOfMessage(segment, message_.role);
    return message_;
  }

  /// Emits the block under the cursor, or the next piece of it, and moves past what was emitted.
  /// False when a text block was skipped because its range does not fit the text.
  bool emitCurrentBlock(const OpenMessage& message) {
    const AgentChatBlock& block = message.blocks[static_cast<std::size_t>(position_.block)];
    if (block.kind != AgentChatBlockKind::text) {
      emit(message, block, {block.location, block.length}, false);
      position_ = {position_.message, position_.block + 1, 0};
      return true;
    }
    const auto span = byteSpanOf(*message.text, {block.location, block.length});
    if (!span) {
      position_ = {position_.message, position_.block + 1, 0};
      return false;
    }
    emitTextPiece(message, block, *span);
    return true;
  }

  void emitTextPiece(const OpenMessage& message, const AgentChatBlock& block, ByteSpan span) {
    const std::string_view blockText = std::string_view(*message.text).substr(span.begin, span.end - span.begin);
    const std::size_t skipped = prefixOf(blockText, position_.character).bytes;
    const std::string_view rest = blockText.substr(skipped);
    const CharacterPrefix piece = prefixOf(rest, budget_);

    const auto pieceLocation = block.location + static_cast<std::int64_t>(utf16Length(blockText.substr(0, skipped)));
    const auto pieceLength = static_cast<std::int64_t>(utf16Length(rest.substr(0, piece.bytes)));
    emit(message, block, {pieceLocation, pieceLength}, position_.character > 0);
    budget_ -= piece.characters;

    if (piece.bytes == rest.size()) {
      position_ = {position_.message, position_.block + 1, 0};
    } else {
      position_.character += piece.characters;
    }
  }

  void emit(const OpenMessage& message, const AgentChatBlock& block, AgentChatTextRange range, bool continuation) {
    const Segment& segment = segments_[static_cast<std::size_t>(message.index)];
    AgentChatDisplayBlock shown;
    shown.id =
        std::to_string(message.index) + ":" + std::to_string(block.location) + ":" + std::to_string(range.location);
    shown.message = message.index;
    shown.role = message.role;
    shown.kind = block.kind;
    shown.label = block.label;
    shown.continuation = continuation;
    shown.text = message.text;
    shown.range = range;
    shown.messageMetadata = segment.agentMessage;
    page_.blocks.push_back(std::move(shown));
  }

  const std::vector<Segment>& segments_;
  AgentChatCursor position_;
  std::int64_t budget_;
  std::size_t blockLimit_;
  OpenMessage message_;
  AgentChatReadingPage page_;
};

}  // namespace

const std::string& AgentChatDisplayBlock::messageText() const {
  static const std::string none;
  return text ? *text : none;
}

AgentChatTextSlice AgentChatDisplayBlock::slice(std::int64_t offset, std::int64_t limit) const {
  const std::string& whole = messageText();
  const auto span = byteSpanOf(whole, range);
  if (!span) return {std::string(unavailableRange), std::nullopt};

  const std::string_view rangeText = std::string_view(whole).substr(span->begin, span->end - span->begin);
  const std::int64_t start = std::max<std::int64_t>(offset, 0);
  const std::string_view rest = afterCharacters(rangeText, start);
  const CharacterPrefix piece = prefixOf(rest, std::max<std::int64_t>(limit, 1));
  AgentChatTextSlice result{std::string(rest.substr(0, piece.bytes)), std::nullopt};
  if (piece.bytes < rest.size()) result.next = start + piece.characters;
  return result;
}

AgentChatReadingPage AgentChatReadingPage::build(const std::vector<Segment>& segments, AgentChatCursor cursor,
                                                 std::int64_t characterLimit, std::int64_t blockLimit) {
  return PageBuilder(segments, cursor, characterLimit, blockLimit).build();
}

}  // namespace tessaryn

std::size_t std::hash<tessaryn::AgentChatCursor>::operator()(const tessaryn::AgentChatCursor& cursor) const noexcept {
  std::array<char, 3 * sizeof(std::int64_t)> bytes{};
  std::memcpy(bytes.data(), &cursor.message, sizeof(std::int64_t));
  std::memcpy(bytes.data() + sizeof(std::int64_t), &cursor.block, sizeof(std::int64_t));
  std::memcpy(bytes.data() + 2 * sizeof(std::int64_t), &cursor.character, sizeof(std::int64_t));
  return static_cast<std::size_t>(tessaryn::fnv1a64(std::string_view(bytes.data(), bytes.size())));
}
