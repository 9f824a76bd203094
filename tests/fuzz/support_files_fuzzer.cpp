// Any bytes as the small files that other programs, or an earlier run, leave in the support folder,
// a library or an agent's home: a search reader's marker, the relaunch marker, Claude Code's
// configuration, the answers of the agents' tools when the search server is registered with them,
// the settings of a former support folder, and the receipt of an installed agent skill. Each reader
// gives its answer or refuses with its documented error (TessarynError, the JSON reader's
// DecodingError or the file system's error); the readers that never fail must not, and an entry
// that a client already has is never replaced.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "scratch_folder.hpp"
#include "tessaryn/foundation/core/date.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/library/agents/agent_skill_installer.hpp"
#include "tessaryn/library/agents/mcp_client_setup.hpp"
#include "tessaryn/library/config/support_folder_migration.hpp"
#include "tessaryn/library/maintenance/search_readers_guard.hpp"
#include "tessaryn/library/setup/maintenance_relaunch.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tessaryn;

// Whether it gave its result; false when it refused in a documented way.
template <class Read>
bool refusedOrRead(Read read) {
  try {
    read();
    return true;
  } catch (const TessarynError&) {
    return false;
  } catch (const json::DecodingError&) {
    return false;
  } catch (const fs::filesystem_error&) {
    return false;
  }
}

fs::path written(const fs::path& file, std::string_view bytes) {
  fs::create_directories(file.parent_path());
  fuzzing::writeBytes(file, bytes);
  return file;
}

void readSearchReaderMarker(const fs::path& library, std::string_view bytes) {
  written(library / searchReadersFolderName / "1-4C5D6E7F-0000-4000-8000-000000000001.json", bytes);
  refusedOrRead([&] { checkNoActiveReaders(library); });
}

void readRelaunchMarker(const fs::path& support, std::string_view bytes) {
  written(support / "maintenance-relaunch.json", bytes);
  MaintenanceRelaunch::consumeMarker(support, Date::fromSecondsSince1970(1'780'000'000));
}

void readClaudeConfiguration(const fs::path& home, std::string_view bytes) {
  const fs::path configuration = written(home / ".claude.json", bytes);
  refusedOrRead([&] {
    if (const auto entry = MCPClientSetup::claudeServerEntry(configuration)) {
      MCPClientSetup::entryMatches(*entry, TranscriptMCPClient::claudeCode, "/usr/bin/tessaryn");
    }
  });
}

using fuzzing::require;

fs::path executableAt(const fs::path& file) {
  written(file, "#!/bin/sh\nexit 1\n");
  fs::permissions(file, fs::perms::owner_all);
  return file;
}

// Each client's tool answers every command with the input; the tools are never started.
void registerWithClients(const fs::path& home, const Environment& environment, std::string_view bytes) {
  const fs::path server = executableAt(home / "bin" / "tessaryn");
  for (const auto client : {TranscriptMCPClient::claudeCode, TranscriptMCPClient::codex}) {
    executableAt(home / ".local/bin" / (client == TranscriptMCPClient::codex ? "codex" : "claude"));
    bool addRequested = false;
    const MCPClientSetup::CommandRunner tool = [&](const fs::path&, const std::vector<std::string>& arguments) {
      if (arguments.size() > 1 && arguments[1] == "add") addRequested = true;
      return std::string(bytes);
    };
    bool added = false;
    const bool answered =
        refusedOrRead([&] { added = MCPClientSetup::registerServer(client, server, environment, tool); });
    // An entry that is already there is never replaced.
    if (answered && !added) require(!addRequested);
  }
}

void readFormerSettings(const fs::path& folder, const Environment& environment, std::string_view bytes) {
  const fs::path home = environment.homeFolder();
  written(folder / "config.json", bytes);
  SupportFolderMigration::rewriteConfigPaths(folder, home / ".local/share/Quorvane", home / ".local/share/Tessaryn",
                                             environment);
}

void readSkillReceipt(const fs::path& home, std::string_view bytes) {
  const fs::path folder = AgentSkillInstaller::skillDirectory(TranscriptMCPClient::codex, home);
  written(folder / "SKILL.md", "# Transcripts\n");
  written(folder / ".tessaryn-managed.json", bytes);
  refusedOrRead([&] { AgentSkillInstaller::plannedChange(TranscriptMCPClient::codex, home, "# Transcripts\n"); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::ScratchFolder scratch;
  const std::string_view bytes = fuzzing::bytesOf(data, size);
  const fs::path folder = scratch.emptied("input");
  const fs::path home = folder / "home";
  const Environment environment = Environment::fromVariables({{"HOME", home.string()}}, home);
  readSearchReaderMarker(folder / "library", bytes);
  readRelaunchMarker(folder / "support", bytes);
  readClaudeConfiguration(home, bytes);
  readFormerSettings(folder / "former", environment, bytes);
  readSkillReceipt(home, bytes);
  registerWithClients(home, environment, bytes);
  return 0;
}
