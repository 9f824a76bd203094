#pragma once

#include <boost/describe.hpp>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/library/agents/agent_skill_installer.hpp"
#include "tessaryn/library/agents/transcript_mcp_client.hpp"
#include "tessaryn/library/search/core_resources.hpp"

/// Connects the transcript MCP server to Claude Code and Codex under the name "tessaryn": the
/// product's command-line tool with "search" "mcp" over standard input and output. Registration goes
/// through each client's own command-line tool after a backup of its configuration, and is checked
/// afterwards; a client's files are never edited here, and an existing entry is never replaced.
///
/// The environment that every operation takes supplies the home folder and the variables PATH,
/// CLAUDE_CONFIG_DIR and CODEX_HOME; the client tools run with exactly its variables.
namespace tessaryn::MCPClientSetup {

inline constexpr std::string_view serverName = "tessaryn";

enum class Registration { matching, missing, different, clientUnavailable, unreadable };
BOOST_DESCRIBE_ENUM(Registration, matching, missing, different, clientUnavailable, unreadable)

/// Runs a client tool and returns what it wrote to standard output, or throws.
using CommandRunner =
    std::function<std::string(const std::filesystem::path& executable, const std::vector<std::string>& arguments)>;

struct ConnectionResult {
  bool mcpAdded = false;  ///< This call added the entry; false when a matching one was there.
  AgentSkillInstaller::Result skill;
};

/// The client's tool: the first executable "claude" or "codex" in ~/.local/bin, ~/.claude/local,
/// ~/.cargo/bin, /opt/homebrew/bin, /usr/local/bin, /usr/bin and then the absolute folders of PATH.
std::optional<std::filesystem::path> findExecutable(TranscriptMCPClient client, const Environment& environment);

/// The "tessaryn" entry of a Claude Code configuration file; nothing when the file or the entry is
/// missing. Fails with the file's or the parser's error, and with the verification failure for a
/// file of the wrong shape.
std::optional<json::Value::Object> claudeServerEntry(const std::filesystem::path& configuration);

/// Whether an entry is exactly the one this system registers for `serverExecutable`: standard input
/// and output, no environment, the arguments "search" "mcp", a command that is the executable
/// (links and "." or ".." resolved), nothing else, and for Codex enabled, with no working folder.
bool entryMatches(const json::Value::Object& entry, TranscriptMCPClient client,
                  const std::filesystem::path& serverExecutable);

/// "Could not verify the <client> configuration. Use Copy MCP configuration or check its CLI."
TessarynError verificationFailure(TranscriptMCPClient client);

/// How the client's entry stands now. Never fails: every problem is `unreadable`.
Registration registration(TranscriptMCPClient client, const std::filesystem::path& serverExecutable,
                          const Environment& environment);

/// Adds the entry when the client has none; returns whether it did. A different or disabled entry
/// is refused and left alone. Without `runner`, each tool runs for at most 30 s in the home folder.
bool registerServer(TranscriptMCPClient client, const std::filesystem::path& serverExecutable,
                    const Environment& environment, const CommandRunner& runner = {});

/// Checks that the skill can be installed, registers the server and installs the skill. A skill
/// that fails after registration is reported as "<client> MCP is configured, but skill installation
/// did not complete: ... Reconnect to retry."; the entry stays.
ConnectionResult connect(TranscriptMCPClient client, const std::filesystem::path& serverExecutable,
                         const Environment& environment, const CommandRunner& runner = {},
                         const CoreResources& resources = CoreResources::standard());

/// Copies the configuration file, when there is one, into "client-config-backups" of the product
/// support folder as a new private file; backups may hold tokens and are never deleted.
void backupConfiguration(const std::filesystem::path& configuration, const Environment& environment,
                         TranscriptMCPClient client);

/// The client's configuration file that a registration backs up: ~/.claude.json, or config.toml in
/// CODEX_HOME (a leading "~" expanded) or in ~/.codex.
std::filesystem::path configurationFile(TranscriptMCPClient client, const Environment& environment);

/// "agent-connection-<raw text>.json" in `folder`.
std::filesystem::path connectionRecordURL(TranscriptMCPClient client, const std::filesystem::path& folder);

}  // namespace tessaryn::MCPClientSetup
