#pragma once

#include <boost/describe.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaryn {

/// What a stretch of an imported message's text is. Coded as its case name.
enum class AgentChatBlockKind { text, toolCall, toolResult, reasoning, event };
BOOST_DESCRIBE_ENUM(AgentChatBlockKind, text, toolCall, toolResult, reasoning, event)

/// The block kind of a provider's item type or role name ("agentMessage", "commandExecution",
/// "toolResult", ...), compared exactly; every name it does not know is an `event`.
AgentChatBlockKind classifyChatItem(std::string_view itemTypeOrRole);

/// One typed stretch of a message's text. Positions count UTF-16 code units of the message text.
struct AgentChatBlock {
  AgentChatBlockKind kind = AgentChatBlockKind::text;
  std::optional<std::string> label;   ///< The tool's name, or the name the caller gave.
  std::optional<std::string> callID;  ///< Pairs a tool call with its result.
  std::int64_t location = 0;
  std::int64_t length = 0;

  bool operator==(const AgentChatBlock&) const = default;
};
BOOST_DESCRIBE_STRUCT(AgentChatBlock, (), (kind, label, callID, location, length))

}  // namespace tessaryn
