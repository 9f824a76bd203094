#pragma once

#include <optional>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/model/agent_conversation.hpp"

namespace tessaryn::json {
class Value;
}

namespace tessaryn::AgentTranscriptParser {

/// The conversations of a Grok data export: one per conversation record, in record order, each
/// holding every response as a message in time order with its place in the reply tree and one text
/// block. The top level is one record (an object with "conversation"), an object whose
/// "conversations" list holds records, or such a list itself; anything else is not a Grok export and
/// gives nothing, so that the caller can read the file as an account export.
///
/// Throws `TessarynError` (configuration) for the first damaged record, which ends the whole file:
/// "Grok export has an invalid conversation record.", "Grok export has an invalid response record."
/// or "Grok export has duplicate response IDs in a conversation.".
std::optional<std::vector<AgentConversation>> parseGrokExport(const json::Value& topLevel, Date fallbackDate);

/// One conversation record ("conversation" and "responses") as one conversation. Its original is
/// the record as compact JSON with sorted keys; a conversation without a "create_time" starts at
/// `fallbackDate`.
AgentConversation parseGrokConversation(const json::Value& record, Date fallbackDate);

/// A Grok date value: {"$date": {"$numberLong": "<milliseconds>"}}, {"$date": <milliseconds>}, a number
/// of seconds since 1970, or ISO 8601 text. Nothing for any other value and for a time that is not
/// finite or falls outside the years 1 to 9999.
std::optional<Date> grokDate(const json::Value* value);

}  // namespace tessaryn::AgentTranscriptParser
