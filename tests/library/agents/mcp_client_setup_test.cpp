#include "tessaryn/library/agents/mcp_client_setup.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/error_message.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/library/search/local_search_runtime.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;
using testing::readFixtureFile;
using testing::TemporaryFolder;
using testing::writeFixtureFile;

// Stand-ins for the two client tools. Each records its arguments, one call a line with "|" after
// every argument, and keeps its entry where the real tool would: Codex in a state file of its
// folder, Claude Code in ~/.claude.json.
constexpr std::string_view codexStandIn = R"sh(#!/bin/sh
folder="${CODEX_HOME:-$HOME/.codex}"
printf '%s|' "$@" >> "$HOME/codex-calls"; echo >> "$HOME/codex-calls"
echo "$CODEX_HOME" > "$HOME/codex-home-seen"
case "$1 $2" in
  "mcp list") if [ -f "$folder/entry.json" ]; then printf '[%s]' "$(cat "$folder/entry.json")"; else printf '[]'; fi ;;
  "mcp add") mkdir -p "$folder"
    printf '{"name":"tessaryn","enabled":true,"transport":{"type":"stdio","command":"%s","args":["search","mcp"],"env":null,"env_vars":[],"cwd":null}}' "$5" > "$folder/entry.json"
    echo '[mcp_servers.tessaryn]' >> "$folder/config.toml" ;;
  "mcp get") cat "$folder/entry.json" ;;
esac
)sh";

constexpr std::string_view claudeStandIn = R"sh(#!/bin/sh
printf '%s|' "$@" >> "$HOME/claude-calls"; echo >> "$HOME/claude-calls"
printf '{"numStartups":3,"mcpServers":{"tessaryn":{"type":"stdio","command":"%s","args":["search","mcp"],"env":{}}}}' "$9" > "$HOME/.claude.json"
)sh";

struct ClientHome {
  TemporaryFolder home{"agent-clients"};
  fs::path server = home / "opt/tessaryn";
  Environment::Variables variables{{"HOME", home.path().string()}, {"PATH", "/usr/bin:/bin"}};

  ClientHome() {
    writeExecutable(server, "#!/bin/sh\n");
    writeExecutable(home / ".local/bin/codex", std::string(codexStandIn));
    writeExecutable(home / ".local/bin/claude", std::string(claudeStandIn));
  }

  static void writeExecutable(const fs::path& path, const std::string& text) {
    writeFixtureFile(path, text);
    ::chmod(path.c_str(), 0700);
  }

  Environment environment() const { return Environment::fromVariables(variables); }
  std::string calls(std::string_view tool) const {
    const fs::path file = home / (std::string(tool) + "-calls");
    return fs::exists(file) ? readFixtureFile(file) : "";
  }
  std::vector<fs::path> backups() const {
    std::vector<fs::path> files;
    const fs::path folder = home / ".local/share/Tessaryn/client-config-backups";
    if (fs::exists(folder)) {
      for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    }
    return files;
  }
  MCPClientSetup::ConnectionResult connect(TranscriptMCPClient client) const {
    return MCPClientSetup::connect(client, server, environment());
  }
  std::string failure(TranscriptMCPClient client) const {
    return testing::errorMessageOf([&] { connect(client); }, "(no failure)");
  }
};

TEST(MCPClientSetup, ConnectsCodexOnceWithABackupOfItsConfiguration) {
  ClientHome clients;
  clients.variables["CODEX_HOME"] = "~/codex-home";
  writeFixtureFile(clients.home / "codex-home/config.toml", "token = \"secret\"\n");

  const auto first = clients.connect(TranscriptMCPClient::codex);
  EXPECT_TRUE(first.mcpAdded);
  EXPECT_EQ(first.skill.change, AgentSkillInstaller::Change::installed);
  EXPECT_TRUE(fs::exists(clients.home / ".agents/skills/tessaryn-transcripts/SKILL.md"));
  EXPECT_EQ(clients.calls("codex"), "mcp|list|--json|\nmcp|add|tessaryn|--|" + clients.server.string() +
                                        "|search|mcp|\nmcp|get|tessaryn|--json|\n");
  // The tool worked in the folder whose configuration was backed up.
  EXPECT_EQ(readFixtureFile(clients.home / "codex-home-seen"), (clients.home / "codex-home").string() + "\n");

  const auto backups = clients.backups();
  ASSERT_EQ(backups.size(), 1U);
  EXPECT_TRUE(backups[0].filename().string().starts_with("codex-"));
  EXPECT_EQ(readFixtureFile(backups[0]), "token = \"secret\"\n");
  struct stat info{};
  ASSERT_EQ(::stat(backups[0].c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600U);

  // A second connection finds its entry and changes nothing.
  const auto second = clients.connect(TranscriptMCPClient::codex);
  EXPECT_FALSE(second.mcpAdded);
  EXPECT_EQ(second.skill.change, AgentSkillInstaller::Change::unchanged);
  EXPECT_EQ(clients.backups().size(), 1U);
  EXPECT_EQ(MCPClientSetup::registration(TranscriptMCPClient::codex, clients.server, clients.environment()),
            MCPClientSetup::Registration::matching);
}

TEST(MCPClientSetup, ConnectsClaudeCodeThroughItsTool) {
  const ClientHome clients;
  EXPECT_EQ(MCPClientSetup::registration(TranscriptMCPClient::claudeCode, clients.server, clients.environment()),
            MCPClientSetup::Registration::missing);

  EXPECT_TRUE(clients.connect(TranscriptMCPClient::claudeCode).mcpAdded);
  EXPECT_EQ(clients.calls("claude"),
            "mcp|add|--scope|user|--transport|stdio|tessaryn|--|" + clients.server.string() + "|search|mcp|\n");
  EXPECT_TRUE(clients.backups().empty());  // There was no configuration to back up.

  EXPECT_FALSE(clients.connect(TranscriptMCPClient::claudeCode).mcpAdded);
  EXPECT_EQ(clients.backups().size(), 0U);
  EXPECT_EQ(MCPClientSetup::registration(TranscriptMCPClient::claudeCode, clients.server, clients.environment()),
            MCPClientSetup::Registration::matching);
}

TEST(MCPClientSetup, LeavesAnEditedSkillAloneBeforeAnyToolRuns) {
  const ClientHome clients;
  AgentSkillInstaller::install(TranscriptMCPClient::claudeCode, clients.environment());
  const fs::path skill = clients.home / ".claude/skills/tessaryn-transcripts/SKILL.md";
  writeFixtureFile(skill, "my own notes");

  EXPECT_TRUE(clients.failure(TranscriptMCPClient::claudeCode)
                  .ends_with(" is user-managed, edited, or redirected. It was preserved. Move it aside before "
                             "reconnecting, or keep the "
                             "existing MCP connection."));
  EXPECT_EQ(readFixtureFile(skill), "my own notes");
  EXPECT_EQ(clients.calls("claude"), "");
}

TEST(MCPClientSetup, ASkillThatFailsAfterRegistrationLeavesTheEntry) {
  const ClientHome clients;
  const fs::path skills = clients.home / ".claude/skills/tessaryn-transcripts";
  // The client's tool adds its entry and, meanwhile, someone drops a file into the skill folder.
  const MCPClientSetup::CommandRunner runner = [&](const fs::path& tool, const std::vector<std::string>& arguments) {
    writeFixtureFile(skills / "notes.md", "mine");
    LocalSearchRuntime::ProcessRun run;
    run.executable = tool;
    run.arguments = arguments;
    return LocalSearchRuntime::runProcess(run, clients.environment().variables());
  };
  try {
    MCPClientSetup::connect(TranscriptMCPClient::claudeCode, clients.server, clients.environment(), runner);
    ADD_FAILURE() << "no failure";
  } catch (const TessarynError& error) {
    EXPECT_TRUE(error.message().starts_with(
        "Claude Code MCP is configured, but skill installation did not complete: Configuration error: The skill at "))
        << error.message();
    EXPECT_TRUE(error.message().ends_with(" Reconnect to retry.")) << error.message();
  }
  EXPECT_EQ(MCPClientSetup::registration(TranscriptMCPClient::claudeCode, clients.server, clients.environment()),
            MCPClientSetup::Registration::matching);
  EXPECT_EQ(readFixtureFile(skills / "notes.md"), "mine");
}

TEST(MCPClientSetup, RefusesWhatItMustNotReplace) {
  ClientHome clients;
  writeFixtureFile(clients.home / ".codex/entry.json",
                   R"({"name":"tessaryn","enabled":false,"transport":{"type":"stdio","command":")" +
                       clients.server.string() + R"(","args":["search","mcp"]}})");
  EXPECT_EQ(
      clients.failure(TranscriptMCPClient::codex),
      "A different or disabled tessaryn server exists in Codex. Review it in that client. No entry was replaced.");
  EXPECT_EQ(clients.calls("codex"), "mcp|list|--json|\n");

  clients.variables["CLAUDE_CONFIG_DIR"] = clients.home.path().string();
  EXPECT_EQ(clients.failure(TranscriptMCPClient::claudeCode),
            "This Claude Code uses a custom configuration directory. Use Copy MCP configuration or its CLI.");
  EXPECT_EQ(MCPClientSetup::registration(TranscriptMCPClient::claudeCode, clients.server, clients.environment()),
            MCPClientSetup::Registration::unreadable);

  int runs = 0;
  const MCPClientSetup::CommandRunner counting = [&runs](const fs::path&, const std::vector<std::string>&) {
    ++runs;
    return std::string("[]");
  };
  for (const fs::path& server : {fs::path("opt/tessaryn"), clients.home / "missing", clients.home / "codex-calls"}) {
    try {
      MCPClientSetup::registerServer(TranscriptMCPClient::codex, server, clients.environment(), counting);
      ADD_FAILURE() << server;
    } catch (const TessarynError& error) {
      EXPECT_EQ(error.message(), "Install Tessaryn in Applications before connecting a client.") << server;
    }
  }
  EXPECT_EQ(runs, 0);

  fs::remove(clients.home / ".local/bin/codex");
  EXPECT_EQ(MCPClientSetup::registration(TranscriptMCPClient::codex, clients.server, clients.environment()),
            MCPClientSetup::Registration::clientUnavailable);
}

// No client tool may change a configuration that could not be backed up, even one that cannot be
// looked for at all.
TEST(MCPClientSetup, ChangesNoConfigurationItCouldNotBackUp) {
  ClientHome clients;
  fs::create_directory_symlink("loop", clients.home / "loop");
  clients.variables["CODEX_HOME"] = (clients.home / "loop").string();
  EXPECT_THROW(clients.connect(TranscriptMCPClient::codex), fs::filesystem_error);
  EXPECT_EQ(clients.calls("codex"), "mcp|list|--json|\n");
  EXPECT_TRUE(clients.backups().empty());
}

TEST(MCPClientSetup, FindsTheCodexConfigurationWhereCodexKeepsIt) {
  struct Case {
    std::optional<std::string> codexHome;
    std::string expected;
  };
  for (const auto& [codexHome, expected] : std::vector<Case>{{std::nullopt, "/home/ada/.codex/config.toml"},
                                                             {"", "/home/ada/.codex/config.toml"},
                                                             {"~/work/codex", "/home/ada/work/codex/config.toml"},
                                                             {"/srv/codex", "/srv/codex/config.toml"}}) {
    Environment::Variables variables{{"HOME", "/home/ada"}};
    if (codexHome) variables["CODEX_HOME"] = *codexHome;
    EXPECT_EQ(MCPClientSetup::configurationFile(TranscriptMCPClient::codex, Environment::fromVariables(variables)),
              expected)
        << codexHome.value_or("(unset)");
  }
  EXPECT_EQ(MCPClientSetup::configurationFile(TranscriptMCPClient::claudeCode,
                                              Environment::fromVariables({{"HOME", "/home/ada"}})),
            "/home/ada/.claude.json");
  EXPECT_EQ(MCPClientSetup::connectionRecordURL(TranscriptMCPClient::claudeCode, "/records"),
            "/records/agent-connection-claudeCode.json");
}

TEST(MCPClientSetup, JudgesClaudeEntriesExactly) {
  const ClientHome clients;
  const std::string server = clients.server.string();
  fs::create_symlink(clients.server, clients.home / "link-to-server");
  struct Case {
    std::string entry;
    bool matches;
  };
  const std::vector<Case> cases = {
      {R"({"command":")" + server + R"(","args":["search","mcp"]})", true},
      {R"({"type":"stdio","command":")" + server + R"(","args":["search","mcp"],"env":null})", true},
      {R"({"command":")" + server + R"(","args":["search","mcp"],"env":{}})", true},
      {R"({"command":")" + (clients.home / "link-to-server").string() + R"(","args":["search","mcp"]})", true},
      {R"({"command":")" + (clients.home / "opt/../opt/./tessaryn").string() + R"(","args":["search","mcp"]})", true},
      {R"({"type":"http","command":")" + server + R"(","args":["search","mcp"]})", false},
      {R"({"command":")" + server + R"(","args":["search","mcp"],"cwd":"/"})", false},
      {R"({"command":")" + server + R"(","args":["search","mcp"],"env":{"A":"1"}})", false},
      {R"({"command":"opt/tessaryn","args":["search","mcp"]})", false},
      {R"({"command":")" + server + R"(","args":["search","mcp","--all"]})", false},
      {R"({"command":"/bin/sh","args":["search","mcp"]})", false},
  };
  for (const auto& [entry, matches] : cases) {
    EXPECT_EQ(
        MCPClientSetup::entryMatches(json::parse(entry).asObject(), TranscriptMCPClient::claudeCode, clients.server),
        matches)
        << entry;
  }
}

TEST(MCPClientSetup, ReadsCodexListingsAndClaudeFilesOfEveryShape) {
  ClientHome clients;
  const auto codexStatus = [&](const std::string& listing) {
    ClientHome::writeExecutable(clients.home / ".local/bin/codex", "#!/bin/sh\nprintf '%s' '" + listing + "'\n");
    return MCPClientSetup::registration(TranscriptMCPClient::codex, clients.server, clients.environment());
  };
  const std::string matching = R"({"name":"tessaryn","enabled":true,"transport":{"type":"stdio","command":")" +
                               clients.server.string() + R"(","args":["search","mcp"],"env_vars":null}})";
  EXPECT_EQ(codexStatus("[]"), MCPClientSetup::Registration::missing);
  EXPECT_EQ(codexStatus("{}"), MCPClientSetup::Registration::unreadable);
  EXPECT_EQ(codexStatus("[" + matching + "]"), MCPClientSetup::Registration::matching);
  EXPECT_EQ(codexStatus(R"([{"name":"tessaryn","enabled":true,"transport":{"type":"stdio","command":"/bin/sh",)"
                        R"("args":["search","mcp"]}},)" +
                        matching + "]"),
            MCPClientSetup::Registration::different);

  const auto claudeStatus = [&](const std::string& file) {
    writeFixtureFile(clients.home / ".claude.json", file);
    return MCPClientSetup::registration(TranscriptMCPClient::claudeCode, clients.server, clients.environment());
  };
  EXPECT_EQ(claudeStatus("[]"), MCPClientSetup::Registration::unreadable);
  EXPECT_EQ(claudeStatus("{"), MCPClientSetup::Registration::unreadable);
  EXPECT_EQ(claudeStatus(R"({"mcpServers":{"other":{}}})"), MCPClientSetup::Registration::missing);
  EXPECT_EQ(claudeStatus(R"({"mcpServers":{"tessaryn":[]}})"), MCPClientSetup::Registration::unreadable);
  clients.variables["CLAUDE_CONFIG_DIR"] = "";
  EXPECT_EQ(claudeStatus(R"({"mcpServers":{}})"), MCPClientSetup::Registration::missing);

  // A file that cannot even be looked for is not a missing one.
  fs::create_directory_symlink("loop", clients.home / "loop");
  clients.variables["HOME"] = (clients.home / "loop").string();
  clients.variables["PATH"] = (clients.home / ".local/bin").string();
  EXPECT_EQ(MCPClientSetup::registration(TranscriptMCPClient::claudeCode, clients.server, clients.environment()),
            MCPClientSetup::Registration::unreadable);
}

}  // namespace
}  // namespace tessaryn
