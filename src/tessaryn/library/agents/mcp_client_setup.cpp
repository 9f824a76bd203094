#include "tessaryn/library/agents/mcp_client_setup.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <exception>
#include <system_error>
#include <utility>

#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/entry_lookup.hpp"
#include "tessaryn/foundation/os/exclusive_create.hpp"
#include "tessaryn/foundation/os/private_folders.hpp"
#include "tessaryn/foundation/os/process_executable_search.hpp"
#include "tessaryn/foundation/os/support_folders.hpp"
#include "tessaryn/foundation/os/tilde_expansion.hpp"
#include "tessaryn/library/search/local_search_runtime.hpp"

namespace tessaryn::MCPClientSetup {
namespace {

namespace fs = std::filesystem;
using Object = json::Value::Object;

constexpr double runnerSeconds = 30;
constexpr double statusSeconds = 8;
constexpr std::size_t largestConfigurationBytes = std::size_t{64} * 1024 * 1024;
constexpr std::array<std::string_view, 4> claudeEntryKeys = {"type", "command", "args", "env"};

const std::vector<std::string> codexLook = {"mcp", "list", "--json"};
const std::vector<std::string> codexVerify = {"mcp", "get", "tessaryn", "--json"};

std::vector<std::string> addArguments(TranscriptMCPClient client, const fs::path& serverExecutable) {
  if (client == TranscriptMCPClient::codex) {
    return {"mcp", "add", "tessaryn", "--", serverExecutable.string(), "search", "mcp"};
  }
  return {"mcp",    "add", "--scope", "user", "--transport", "stdio", "tessaryn", "--", serverExecutable.string(),
          "search", "mcp"};
}

std::string displayName(TranscriptMCPClient client) { return std::string(TranscriptMCPClients::displayName(client)); }

bool isText(const json::Value* value, std::string_view text) {
  return value != nullptr && value->isString() && value->asString() == text;
}

bool isAbsentOrNull(const Object& object, std::string_view key) {
  const auto found = object.find(key);
  return found == object.end() || found->second.isNull();
}

fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : canonical;
}

bool commonRulesHold(const Object& entry, const fs::path& serverExecutable) {
  const auto env = entry.find("env");
  if (env != entry.end() && !env->second.isNull() && !(env->second.isObject() && env->second.asObject().empty())) {
    return false;
  }
  const auto command = entry.find("command");
  if (command == entry.end() || !command->second.isString() || !command->second.asString().starts_with('/')) {
    return false;
  }
  const auto args = entry.find("args");
  if (args == entry.end() || !args->second.isArray()) return false;
  const json::Value::Array& list = args->second.asArray();
  if (list.size() != 2 || !isText(&list[0], "search") || !isText(&list[1], "mcp")) return false;
  return resolved(command->second.asString()) == resolved(serverExecutable);
}

bool claudeEntryMatches(const Object& entry, const fs::path& serverExecutable) {
  for (const auto& [key, value] : entry) {
    if (std::find(claudeEntryKeys.begin(), claudeEntryKeys.end(), key) == claudeEntryKeys.end()) return false;
  }
  const auto type = entry.find("type");
  if (type != entry.end() && !isText(&type->second, "stdio")) return false;
  return commonRulesHold(entry, serverExecutable);
}

bool codexEntryMatches(const Object& entry, const fs::path& serverExecutable) {
  const auto enabled = entry.find("enabled");
  if (enabled == entry.end() || !enabled->second.isBool() || !enabled->second.asBool()) return false;
  const auto transport = entry.find("transport");
  if (transport == entry.end() || !transport->second.isObject() || transport->second.asObject().empty()) return false;
  const Object& rules = transport->second.asObject();
  if (!isText(transport->second.find("type"), "stdio")) return false;
  if (!isAbsentOrNull(rules, "cwd")) return false;
  const auto envVars = rules.find("env_vars");
  if (envVars != rules.end() && envVars->second.isArray() && !envVars->second.asArray().empty()) return false;
  return commonRulesHold(rules, serverExecutable);
}

// The first non-empty object named "tessaryn" of a Codex listing; the listing must be an array of
// objects.
std::optional<std::optional<Object>> codexEntry(const json::Value& listing) {
  if (!listing.isArray()) return std::nullopt;
  std::optional<Object> first;
  for (const auto& item : listing.asArray()) {
    if (!item.isObject()) return std::nullopt;
    if (!first && !item.asObject().empty() && isText(item.find("name"), serverName)) first = item.asObject();
  }
  return first;
}

// Each tool runs in the home folder with the environment's variables. Codex gets its folder as
// the path whose configuration was backed up, so that a "~" it might read otherwise cannot send it
// to another folder.
CommandRunner builtInRunner(TranscriptMCPClient client, const Environment& environment, double seconds) {
  ProcessEnvironment variables = environment.variables();
  if (client == TranscriptMCPClient::codex && environment.nonEmptyValue("CODEX_HOME")) {
    variables["CODEX_HOME"] = configurationFile(client, environment).parent_path().string();
  }
  return [variables = std::move(variables), home = environment.homeFolder(), seconds](
             const fs::path& executable, const std::vector<std::string>& arguments) {
    LocalSearchRuntime::ProcessRun run;
    run.executable = executable;
    run.arguments = arguments;
    run.currentDirectory = home;
    run.timeoutSeconds = seconds;
    return LocalSearchRuntime::runProcess(run, variables);
  };
}

bool isExecutableFile(const fs::path& path) {
  // A program that cannot be looked at cannot be started either, so it is no candidate.
  std::error_code error;
  return path.is_absolute() && fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

TessarynError differentEntry(TranscriptMCPClient client) {
  return TessarynError::configuration("A different or disabled tessaryn server exists in " + displayName(client) +
                                      ". Review it in that client. No entry was replaced.");
}

bool registerWithCodex(const fs::path& tool, const fs::path& serverExecutable, const Environment& environment,
                       const CommandRunner& run) {
  const fs::path configuration = configurationFile(TranscriptMCPClient::codex, environment);
  const auto entry = codexEntry(json::parse(run(tool, codexLook)));
  if (!entry) throw verificationFailure(TranscriptMCPClient::codex);
  if (*entry) {
    if (entryMatches(**entry, TranscriptMCPClient::codex, serverExecutable)) return false;
    throw differentEntry(TranscriptMCPClient::codex);
  }
  backupConfiguration(configuration, environment, TranscriptMCPClient::codex);
  run(tool, addArguments(TranscriptMCPClient::codex, serverExecutable));
  const json::Value added = json::parse(run(tool, codexVerify));
  if (!added.isObject() || !entryMatches(added.asObject(), TranscriptMCPClient::codex, serverExecutable)) {
    throw verificationFailure(TranscriptMCPClient::codex);
  }
  return true;
}

bool registerWithClaude(const fs::path& tool, const fs::path& serverExecutable, const Environment& environment,
                        const CommandRunner& run) {
  const fs::path configuration = configurationFile(TranscriptMCPClient::claudeCode, environment);
  if (const auto entry = claudeServerEntry(configuration)) {
    if (entryMatches(*entry, TranscriptMCPClient::claudeCode, serverExecutable)) return false;
    throw differentEntry(TranscriptMCPClient::claudeCode);
  }
  backupConfiguration(configuration, environment, TranscriptMCPClient::claudeCode);
  run(tool, addArguments(TranscriptMCPClient::claudeCode, serverExecutable));
  const auto added = claudeServerEntry(configuration);
  if (!added || !entryMatches(*added, TranscriptMCPClient::claudeCode, serverExecutable)) {
    throw verificationFailure(TranscriptMCPClient::claudeCode);
  }
  return true;
}

Registration codexRegistration(const fs::path& serverExecutable, const Environment& environment) {
  const auto tool = findExecutable(TranscriptMCPClient::codex, environment);
  if (!tool) return Registration::clientUnavailable;
  try {
    const auto entry = codexEntry(
        json::parse(builtInRunner(TranscriptMCPClient::codex, environment, statusSeconds)(*tool, codexLook)));
    if (!entry) return Registration::unreadable;
    if (!*entry) return Registration::missing;
    return entryMatches(**entry, TranscriptMCPClient::codex, serverExecutable) ? Registration::matching
                                                                               : Registration::different;
  } catch (const std::exception&) {
    return Registration::unreadable;
  }
}

Registration claudeRegistration(const fs::path& serverExecutable, const Environment& environment) {
  if (environment.nonEmptyValue("CLAUDE_CONFIG_DIR")) return Registration::unreadable;
  try {
    const auto entry = claudeServerEntry(configurationFile(TranscriptMCPClient::claudeCode, environment));
    if (!entry) return Registration::missing;
    return entryMatches(*entry, TranscriptMCPClient::claudeCode, serverExecutable) ? Registration::matching
                                                                                   : Registration::different;
  } catch (const std::exception&) {
    return Registration::unreadable;
  }
}

}  // namespace

std::optional<fs::path> findExecutable(TranscriptMCPClient client, const Environment& environment) {
  const fs::path home = environment.homeFolder();
  std::vector<fs::path> folders = {home / ".local/bin", home / ".claude/local", home / ".cargo/bin",
                                   "/opt/homebrew/bin", "/usr/local/bin",       "/usr/bin"};
  for (auto& folder : absoluteSearchFolders(environment.value("PATH").value_or("")))
    folders.push_back(std::move(folder));
  return tessaryn::findExecutable(TranscriptMCPClients::executableName(client), folders);
}

std::optional<Object> claudeServerEntry(const fs::path& configuration) {
  // Only a file known to be absent holds no entry; one that could not be looked for is unreadable.
  if (!entryIsPresent(configuration)) return std::nullopt;
  const json::Value document = json::parse(readRegularFile(configuration, largestConfigurationBytes));
  if (!document.isObject()) throw verificationFailure(TranscriptMCPClient::claudeCode);
  const json::Value* servers = document.find("mcpServers");
  if (servers == nullptr) return std::nullopt;
  if (!servers->isObject()) throw verificationFailure(TranscriptMCPClient::claudeCode);
  const json::Value* entry = servers->find(serverName);
  if (entry == nullptr) return std::nullopt;
  if (!entry->isObject()) throw verificationFailure(TranscriptMCPClient::claudeCode);
  return entry->asObject();
}

bool entryMatches(const Object& entry, TranscriptMCPClient client, const fs::path& serverExecutable) {
  if (client == TranscriptMCPClient::claudeCode) return claudeEntryMatches(entry, serverExecutable);
  return !entry.empty() && codexEntryMatches(entry, serverExecutable);
}

TessarynError verificationFailure(TranscriptMCPClient client) {
  return TessarynError::configuration("Could not verify the " + displayName(client) +
                                      " configuration. Use Copy MCP configuration or check its CLI.");
}

Registration registration(TranscriptMCPClient client, const fs::path& serverExecutable,
                          const Environment& environment) {
  if (client == TranscriptMCPClient::codex) return codexRegistration(serverExecutable, environment);
  return claudeRegistration(serverExecutable, environment);
}

bool registerServer(TranscriptMCPClient client, const fs::path& serverExecutable, const Environment& environment,
                    const CommandRunner& runner) {
  if (!isExecutableFile(serverExecutable)) {
    throw TessarynError::configuration("Install Tessaryn in Applications before connecting a client.");
  }
  const auto tool = findExecutable(client, environment);
  if (!tool) {
    throw TessarynError::configuration("Install the " + displayName(client) + " CLI, or use Copy MCP configuration.");
  }
  if (client == TranscriptMCPClient::claudeCode && environment.nonEmptyValue("CLAUDE_CONFIG_DIR")) {
    throw TessarynError::configuration(
        "This Claude Code uses a custom configuration directory. Use Copy MCP configuration or its CLI.");
  }
  const CommandRunner run = runner ? runner : builtInRunner(client, environment, runnerSeconds);
  if (client == TranscriptMCPClient::codex) return registerWithCodex(*tool, serverExecutable, environment, run);
  return registerWithClaude(*tool, serverExecutable, environment, run);
}

ConnectionResult connect(TranscriptMCPClient client, const fs::path& serverExecutable, const Environment& environment,
                         const CommandRunner& runner, const CoreResources& resources) {
  const std::string skill = AgentSkillInstaller::skillResource(resources);
  // A skill folder that would be refused stops the connection before the client is touched.
  AgentSkillInstaller::plannedChange(client, environment.homeFolder(), skill);
  const bool added = registerServer(client, serverExecutable, environment, runner);
  try {
    return {added, AgentSkillInstaller::install(client, environment, skill, resources)};
  } catch (const std::exception& error) {
    throw TessarynError::configuration(
        displayName(client) + " MCP is configured, but skill installation did not complete: " + describe(error) +
        " Reconnect to retry.");
  }
}

void backupConfiguration(const fs::path& configuration, const Environment& environment, TranscriptMCPClient client) {
  // A file that could not be looked for may well exist: it is not handed to the tool unsaved.
  if (!entryIsPresent(configuration)) return;
  const fs::path backups = productSupportFolder(environment) / "client-config-backups";
  createPrivateFolders(backups);
  const std::string bytes = readRegularFile(configuration, largestConfigurationBytes);
  writeNewFile(backups / (std::string(TranscriptMCPClients::rawText(client)) + "-" + Uuid::random().text() + ".backup"),
               bytes);
}

fs::path configurationFile(TranscriptMCPClient client, const Environment& environment) {
  if (client == TranscriptMCPClient::claudeCode) return environment.homeFolder() / ".claude.json";
  if (const auto codexHome = environment.nonEmptyValue("CODEX_HOME")) {
    return fs::path(expandingTilde(*codexHome, environment)) / "config.toml";
  }
  return environment.homeFolder() / ".codex" / "config.toml";
}

fs::path connectionRecordURL(TranscriptMCPClient client, const fs::path& folder) {
  return folder / ("agent-connection-" + std::string(TranscriptMCPClients::rawText(client)) + ".json");
}

}  // namespace tessaryn::MCPClientSetup
