#include "scripted_codex.hpp"

#include <signal.h>

#include <cerrno>
#include <sstream>

#include "tessaryn/foundation/json/activity_wire.hpp"

namespace tessaryn::testing {

ScriptedCodex::ScriptedCodex(json::Value::Object scenario)
    : executable_(folder_ / "codex"), scenario_(folder_ / "scenario.json") {
  scenario.insert_or_assign("log", (folder_ / "received.log").string());
  scenario.insert_or_assign("pidFile", (folder_ / "server.pid").string());
  writeFixtureFile(scenario_, ActivityWire::encode(json::Value(std::move(scenario))));
  const auto server = testDataPath("library/chats/codex_app_server.py");
  writeFixtureFile(executable_, "#!/bin/sh\nexec /usr/bin/python3 -u '" + server.string() + "' \"$@\"\n");
  std::filesystem::permissions(executable_, std::filesystem::perms::owner_all);
}

CodexClientOptions ScriptedCodex::options(double lifetimeSeconds) const {
  CodexClientOptions options;
  options.lifetimeSeconds = lifetimeSeconds;
  options.environment = ProcessEnvironment{{"PATH", "/usr/bin:/bin"}, {"SCENARIO", scenario_.string()}};
  options.terminationGraceSeconds = 0.5;
  return options;
}

std::vector<std::string> ScriptedCodex::receivedLines() const {
  std::vector<std::string> lines;
  std::istringstream log(readFixtureFile(folder_ / "received.log"));
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

pid_t ScriptedCodex::pid() const { return static_cast<pid_t>(std::stol(readFixtureFile(folder_ / "server.pid"))); }

bool processExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

}  // namespace tessaryn::testing
