#pragma once

#include <stdexcept>

#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/library/agents/mcp_tool_catalogue.hpp"

namespace tessaryn {

/// Arguments of a tool call that the tool does not accept. `what()` is one sentence for the agent
/// that names the argument and what it must be.
class InvalidToolArguments : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The arguments of a call of `tool`, checked against the tool's catalogue entry, for a tool handler
/// to call before it acts: only arguments that the tool lists, every required one present, each of its type,
/// integers within their bounds, choices among their values, lists and day queries within their
/// lengths, and UUIDs and passage IDs well formed. Agents are outside input and the search add-on
/// builds its queries from these values, so nothing unchecked may pass. A whole number written with
/// a fraction (5.0) is handed on as the integer 5; everything else is handed on unchanged.
/// Throws `InvalidToolArguments` for the first argument, in key order, that fails.
json::Value::Object checkedToolArguments(const McpTool& tool, const json::Value::Object& arguments);

}  // namespace tessaryn
