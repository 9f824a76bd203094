// Any bytes as an exported chat history of each kind that is read from bytes: conversations come
// out, or the file is refused with TessarynError or the JSON reader's DecodingError.
#include "fuzz_input.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/library/chats/readers/copilot_change_log.hpp"
#include "tessaryn/library/chats/readers/copilot_chat_session.hpp"
#include "tessaryn/library/chats/readers/copilot_cli_events.hpp"
#include "tessaryn/library/chats/readers/grok_export_reader.hpp"

namespace {

template <class Read>
void refusedOrRead(Read read) {
  try {
    read();
  } catch (const tessaryn::TessarynError&) {
  } catch (const tessaryn::json::DecodingError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessaryn;
  const std::string_view bytes = fuzzing::bytesOf(data, size);
  const Date fallback = Date::fromSecondsSinceReference(700'000'000);
  refusedOrRead([&] { AgentTranscriptParser::parseGrokExport(json::parse(bytes), fallback); });
  refusedOrRead([&] { CopilotTranscriptFiles::parse(bytes, "/history/chatSessions/a.json", false, fallback); });
  refusedOrRead([&] { CopilotTranscriptFiles::parse(bytes, "/history/session-state/a.jsonl", true, fallback); });
  refusedOrRead([&] { CopilotTranscriptFiles::parseCLIEvents(bytes, fallback); });
  refusedOrRead([&] { CopilotTranscriptFiles::readChangeLog(bytes); });
  return 0;
}
