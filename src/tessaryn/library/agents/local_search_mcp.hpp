#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/json/value.hpp"

namespace tessaryn {

/// Carries out one tool operation for the MCP server: an operation name of the tool catalogue
/// ("search", "get_passage", "status", "activity_recall", ...) and the call's arguments as the agent
/// sent them, an object but otherwise unchecked (`checkedToolArguments` checks them against the
/// tool's catalogue entry). Returns the operation's reply as JSON text (an object,
/// so that it reaches the agent as structured content), or throws an error whose `describe` text the
/// agent may read. It blocks until done and should give up once `stop` is requested.
using McpToolHandler = std::function<std::string(std::string_view operation, const json::Value::Object& arguments,
                                                 const std::stop_token& stop)>;

/// The read-only Model Context Protocol server through which AI agents search the user's
/// transcripts and, with activity access, the captured activity. It speaks JSON-RPC 2.0 but does no
/// input or output: a server loop hands it one message at a time and sends back what it returns,
/// and the tools behind it belong to the caller. One instance serves one client connection; its
/// only memory is whether the client has sent "initialize". Not safe for concurrent calls.
class LocalSearchMCP {
 public:
  /// Messages longer than this are refused unread.
  static constexpr std::size_t requestLimit = 1'048'576;
  static constexpr std::array<std::string_view, 4> supportedProtocolVersions = {"2024-11-05", "2025-03-26",
                                                                                "2025-06-18", "2025-11-25"};
  /// Answered to a client whose version is not among the supported ones.
  static constexpr std::string_view fallbackProtocolVersion = "2025-06-18";
  static constexpr std::string_view serverName = "tessaryn-transcripts";
  static constexpr std::string_view serverVersion = "1.0.0";

  /// `includeActivity` offers the activity tools beside the transcript tools. `onInitialize` is told
  /// the client's name once, at its first "initialize", on the calling thread.
  explicit LocalSearchMCP(bool includeActivity, std::function<void(std::string_view clientName)> onInitialize = {});

  /// The reply to one message: compact JSON with sorted keys and no newline, or nothing for a
  /// notification (a message without "id"). Every problem is answered, as a JSON-RPC error or as a
  /// tool result marked as an error; nothing is thrown but `Cancelled`, and that only when a tool
  /// gives up because `stop` was requested, when no reply is wanted any more.
  std::optional<std::string> handle(std::string_view request, const McpToolHandler& toolHandler,
                                    const std::stop_token& stop = {});

  bool initialized() const { return initialized_; }
  bool includeActivity() const { return includeActivity_; }

  // The tool catalogue as agents see it, built afresh on every call.
  static json::Value::Array transcriptTools();
  static json::Value::Array activityTools();

  /// Tool name to operation name; built once.
  using OperationTable = std::map<std::string_view, std::string_view, std::less<>>;
  static const OperationTable& transcriptOperations();
  static const OperationTable& activityOperations();

  /// One tool object: name, description, an object input schema of `properties` (JSON Schema
  /// property forms) and `required` that admits no other properties, and the read-only annotations.
  static json::Value toolDefinition(std::string_view name, std::string_view description, json::Value::Object properties,
                                    const std::vector<std::string_view>& required);

 private:
  struct Refusal;
  struct Answer;

  Answer answer(const std::string& method, const json::Value* params, const McpToolHandler& toolHandler,
                const std::stop_token& stop);
  json::Value initialize(const json::Value* params);
  json::Value toolList() const;
  Answer callTool(const json::Value* params, const McpToolHandler& toolHandler, const std::stop_token& stop) const;

  bool initialized_ = false;
  bool includeActivity_;
  std::function<void(std::string_view)> onInitialize_;
};

}  // namespace tessaryn
