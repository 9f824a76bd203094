// Any bytes as an exported chat history of each kind that is read from bytes: conversations come
// out, or the file is refused with TessarynError or the JSON reader's DecodingError. The collector's
// own entry reads the bytes as every provider's file, and each conversation it gives holds either
// no blocks and no message metadata or exactly one of each per message; a session log and a note
// are each the original of their one conversation, byte for byte.
#include <cstdlib>

#include "fuzz_input.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/library/chats/readers/agent_transcript_parser.hpp"
#include "tessaryn/library/chats/readers/copilot_change_log.hpp"
#include "tessaryn/library/chats/readers/copilot_chat_session.hpp"
#include "tessaryn/library/chats/readers/copilot_cli_events.hpp"
#include "tessaryn/library/chats/readers/grok_export_reader.hpp"

namespace {

// Whether it gave its result; false when it refused in a documented way.
template <class Read>
bool refusedOrRead(Read read) {
  try {
    read();
    return true;
  } catch (const tessaryn::TessarynError&) {
    return false;
  } catch (const tessaryn::json::DecodingError&) {
    return false;
  }
}

void requireWellFormed(const std::vector<tessaryn::AgentConversation>& conversations) {
  for (const auto& conversation : conversations) {
    const std::size_t messages = conversation.messages.size();
    const bool blocksFit = conversation.messageBlocks.empty() || conversation.messageBlocks.size() == messages;
    const bool metadataFits = conversation.messageMetadata.empty() || conversation.messageMetadata.size() == messages;
    if (!blocksFit || !metadataFits || conversation.segments().size() != messages) std::abort();
  }
}

// A file that holds one conversation is that conversation's original, byte for byte.
void requireWholeOriginal(const std::vector<tessaryn::AgentConversation>& conversations, std::string_view bytes) {
  requireWellFormed(conversations);
  for (const auto& conversation : conversations) {
    if (conversation.original.view() != bytes) std::abort();
  }
}

// The name a provider's history file has, which picks its reader.
std::filesystem::path inputPathOf(tessaryn::AgentTranscriptProvider provider) {
  using enum tessaryn::AgentTranscriptProvider;
  switch (provider) {
    case claudeCode:
      return "/history/projects/a/session.jsonl";
    case copilot:
      return "/history/chatSessions/a.json";
    case copilotCLI:
      return "/history/session-state/a.jsonl";
    case claude:
    case chatgpt:
    case codex:
    case grok:
      break;
  }
  return "/history/conversations.json";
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
  for (const auto provider : allAgentTranscriptProviders) {
    refusedOrRead([&] {
      const auto conversations = AgentTranscriptParser::readInput(bytes, provider, inputPathOf(provider), fallback);
      if (provider == AgentTranscriptProvider::claudeCode) {
        requireWholeOriginal(conversations, bytes);
      } else {
        requireWellFormed(conversations);
      }
    });
  }
  refusedOrRead([&] {
    requireWholeOriginal(
        AgentTranscriptParser::readInput(bytes, AgentTranscriptProvider::claude, "/notes/a.md", fallback), bytes);
  });
  return 0;
}
