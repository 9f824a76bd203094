// Any bytes as one message from an agent: every problem is answered, nothing but the tool's own
// reply is thrown, and an answer is one line of JSON.
#include <cstdlib>

#include "fuzz_input.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/library/agents/local_search_mcp.hpp"

namespace {

bool isJSON(std::string_view text) {
  try {
    tessaryn::json::parse(text);
    return true;
  } catch (const tessaryn::json::DecodingError&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaryn;
  const std::string_view message = fuzzing::bytesOf(data, size);
  const McpToolHandler tools = [](std::string_view, const json::Value::Object&, const std::stop_token&) {
    return std::string(R"({"results":[]})");
  };
  for (const bool includeActivity : {false, true}) {
    LocalSearchMCP server(includeActivity);
    // A message is handled before and after the client initialised.
    server.handle(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})", tools);
    const auto answer = server.handle(message, tools);
    if (answer && (answer->find('\n') != std::string::npos || !isJSON(*answer))) std::abort();
  }
  return 0;
}
