#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/library/model/agent_conversation.hpp"

namespace tessaryn::CopilotTranscriptFiles {

/// The records of an event log, in file order.
struct EventLines {
  std::vector<json::Value> records;
  bool deferred = false;     ///< An unfinished last line was left out.
  std::size_t replaced = 0;  ///< Lone surrogate escapes replaced over all lines.
};

/// Reads one JSON object per non-empty line. Throws the unsupported-transcript error for a line that
/// is not an object, unless it is the last one and the file does not end with a line feed.
EventLines readEventLines(std::string_view bytes);

/// The conversation of a Copilot CLI event log ("events.jsonl"): user and assistant messages, and
/// every other event as a message of its own, so that nothing of the log is dropped from view. None
/// when the log holds no user or assistant message. Throws the unsupported-transcript error for an
/// empty log, a record without a text "type" and an object "data", or a log without exactly one
/// session identifier.
std::vector<AgentConversation> parseCLIEvents(std::string_view bytes, Date fallbackDate);

}  // namespace tessaryn::CopilotTranscriptFiles
