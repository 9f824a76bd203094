#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/library/model/agent_conversation.hpp"

namespace tessaryn::CopilotTranscriptFiles {

/// The conversation of one Copilot history file, or none for a readable file without messages: a VS
/// Code chat session document (a JSON object with "requests"), its change log (extension "jsonl",
/// any letter case) or, when `isCommandLine`, a Copilot CLI event log. Every message keeps what can be
/// shown as typed blocks; what cannot be shown becomes an event block that says so. The original is
/// the input bytes, unchanged; repairs are announced in "Import notice" messages.
///
/// Throws `TessarynError` (configuration) with the unsupported-transcript sentence for a damaged
/// file, and the JSON reader's error for a document that does not parse even after repair.
std::vector<AgentConversation> parse(std::string_view data, const std::filesystem::path& path, bool isCommandLine,
                                     Date fallbackDate);

}  // namespace tessaryn::CopilotTranscriptFiles
