#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/library/model/agent_chat_block.hpp"
#include "tessaryn/library/model/agent_message_metadata.hpp"
#include "tessaryn/library/model/segment.hpp"

namespace tessaryn {

/// A position in a chat. It stays meaningful while the chat's passages and their blocks stay the
/// same; a stale cursor still gives a page, though not necessarily the same text.
struct AgentChatCursor {
  std::int64_t message = 0;    ///< Index of the passage (message).
  std::int64_t block = 0;      ///< Index of the block in that message's block list.
  std::int64_t character = 0;  ///< Characters of the block's text already shown; 0 at its start.

  bool operator==(const AgentChatCursor&) const = default;
};

/// A stretch of a message's text in UTF-16 code units, as chat blocks count.
struct AgentChatTextRange {
  std::int64_t location = 0;
  std::int64_t length = 0;

  bool operator==(const AgentChatTextRange&) const = default;
};

/// A piece of a display block's range, and where the rest starts.
struct AgentChatTextSlice {
  std::string text;
  std::optional<std::int64_t> next;  ///< Character offset of the rest; nothing when the piece reaches the end.

  bool operator==(const AgentChatTextSlice&) const = default;
};

/// One block of a message, or one piece of a text block, as the chat view shows it.
struct AgentChatDisplayBlock {
  std::string id;  ///< The message index, ":", the block's location, ":", the range's location.
  std::int64_t message = 0;
  std::string role;  ///< The speaker as shown: "Me", "Them", "Speaker 2" or the name.
  AgentChatBlockKind kind = AgentChatBlockKind::text;
  std::optional<std::string> label;
  /// The piece starts after the beginning of its text block: an earlier page showed the beginning.
  bool continuation = false;
  /// The whole message text, not only the piece; every block of one message shares it.
  std::shared_ptr<const std::string> text;
  AgentChatTextRange range;  ///< The piece inside `text`.
  std::optional<AgentMessageMetadata> messageMetadata;

  /// The message text (empty when none was given).
  const std::string& messageText() const;

  /// Up to max(1, `limit`) characters of the range, starting max(0, `offset`) characters in. A range
  /// that does not fit the text gives "Unavailable block range" and no next offset.
  AgentChatTextSlice slice(std::int64_t offset, std::int64_t limit) const;
};

/// One page of a chat, cut so that a long chat can be read without holding it whole in the view.
struct AgentChatReadingPage {
  std::vector<AgentChatDisplayBlock> blocks;  ///< In reading order.
  std::optional<AgentChatCursor> next;        ///< Where the next page starts; nothing at the end.

  /// The blocks from `cursor` on, at most `blockLimit` of them (one when the limit is below 1) and
  /// at most `characterLimit` characters of text blocks (at least 1). Text blocks are cut at
  /// character boundaries; tool calls, results, reasoning and events are shown whole and do not count
  /// against the characters. A negative cursor field counts as 0; a cursor past the last message
  /// gives an empty page. Text blocks whose range does not fit their text are left out. Never fails.
  static AgentChatReadingPage build(const std::vector<Segment>& segments, AgentChatCursor cursor,
                                    std::int64_t characterLimit, std::int64_t blockLimit);
};

}  // namespace tessaryn

template <>
struct std::hash<tessaryn::AgentChatCursor> {
  std::size_t operator()(const tessaryn::AgentChatCursor& cursor) const noexcept;
};
