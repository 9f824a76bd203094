#pragma once

#include <filesystem>
#include <vector>

#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/library/model/agent_transcript_provider.hpp"

namespace tessaryn::CopilotTranscriptFiles {

/// The most Copilot CLI session folders, and the most VS Code chat session files, one input may hold.
inline constexpr std::size_t sessionLimit = 10'000;

/// The history files below one configured input location, sorted by path text. Discovery reads names
/// and file types only and never opens a file; nothing is followed: a link, a missing entry and
/// anything outside the input are left out, and hidden entries are never looked at.
///
/// The input is first made absolute, standardised and resolved through its links. When it is not a
/// folder it is taken as one history file, whatever its name. For `copilotCLI` it is a
/// "session-state" folder of session folders, or one session folder; each gives its "events.jsonl".
/// For every other provider it is the user's configuration folder (`XDG_CONFIG_HOME`, else
/// "~/.config"), a folder named "Application Support", an editor folder ("Code", "Code - Insiders"),
/// a "User" folder, a "workspaceStorage" folder, a workspace folder or a "chatSessions" folder; each
/// gives the ".json" and ".jsonl" files of the chat folders below it, in every profile too.
///
/// Throws `TessarynError` (configuration) past 10,000 sessions, and the file system's error when a
/// folder that passed the checks cannot be listed.
std::vector<std::filesystem::path> discover(const std::filesystem::path& input, AgentTranscriptProvider provider,
                                            const Environment& environment = Environment::ofProcess());

/// The input offered for a new source: ".copilot/session-state" in the home folder for `copilotCLI`,
/// and the user's configuration folder (`XDG_CONFIG_HOME` when it is absolute, else "~/.config"), where
/// the editors keep their folders, for every other provider.
std::filesystem::path defaultLocation(AgentTranscriptProvider provider,
                                      const Environment& environment = Environment::ofProcess());

}  // namespace tessaryn::CopilotTranscriptFiles
