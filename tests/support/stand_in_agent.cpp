#include "support/stand_in_agent.hpp"

#include <sys/stat.h>

#include <sstream>
#include <stdexcept>

namespace tessaryn::testing {
namespace {

constexpr std::string_view standInScript = R"script(#!/bin/sh
# A stand-in agent for tests: it records what it was given and answers from files of its home.
state="$HOME/.agent"
# Asked to, it leaves a child behind and a grandchild in a session of its own, both deaf to
# SIGTERM, and goes on once both have written their process IDs.
if [ -f "$state/leave-descendants" ]; then
  recorded=$(cat "$state/descendants" 2>/dev/null | wc -l)
  sh -c 'trap "" TERM; echo $$ >> "$0"; setsid sh -c "echo \$\$ >> \"\$0\"; exec sleep 300" "$0" &
    exec sleep 300' "$state/descendants" < /dev/null > /dev/null 2>&1 &
  while [ "$(cat "$state/descendants" | wc -l)" -lt $((recorded + 2)) ]; do sleep 0.02; done
fi
if [ "$1 $2" = "auth status" ] || [ "$1 $2" = "login status" ]; then
  [ -f "$state/signin.out" ] && cat "$state/signin.out"
  [ -f "$state/signin.err" ] && cat "$state/signin.err" >&2
  exit "$(cat "$state/signin.exit" 2>/dev/null || echo 0)"
fi
for argument in "$@"; do printf '%s\0' "$argument"; done > "$state/args"
env -0 > "$state/env"
pwd > "$state/cwd"
[ -f schema.json ] && cp schema.json "$state/schema"
cat > "$state/stdin"
echo $$ > "$state/pid"
# Asked to, it turns on its guardian. It names itself, its parent and what it left behind on the
# FIFO `report`, waits for a line on the FIFO `go`, then does what `guardian` says to the processes
# named after "go", or else to its parent: "stop" them (and waits until they are seen stopped) or
# "kill" them; or "kill-group" kills its own process group. `orphan` says when it leaves a process
# behind by a double fork, deaf to SIGHUP and SIGTERM: "before" the move, named on `report` with
# the rest, or "after" it, named after "ready" on a second line that it writes if it lives on.
# Then it only waits, as the same process, until it is ended.
if [ -f "$state/guardian" ]; then
  leaveOrphan() {
    [ "$(cat "$state/orphan" 2>/dev/null)" = "$1" ] || return 0
    ( (trap '' HUP TERM; exec sleep 300) < /dev/null > /dev/null 2>&1 & echo $!)
  }
  stop() {
    kill -STOP "$@"
    for stopped in "$@"; do
      until [ "$(sed 's/.*) //' "/proc/$stopped/stat" | cut -c 1)" = T ]; do :; done
    done
  }
  before=$(leaveOrphan before)
  echo "$$ $PPID $(tr '\n' ' ' 2>/dev/null < "$state/descendants")$before" > "$state/report"
  read -r _ targets < "$state/go"
  case "$(cat "$state/guardian")" in
    stop) stop ${targets:-$PPID} ;;
    kill) kill -KILL ${targets:-$PPID} ;;
    kill-group) kill -KILL 0 ;;
  esac
  echo "ready $(leaveOrphan after)" > "$state/report"
  exec sleep 300
fi
[ -f "$state/sleep" ] && sleep "$(cat "$state/sleep")"
answerFile=""
previous=""
for argument in "$@"; do
  [ "$previous" = "--output-last-message" ] && answerFile="$argument"
  previous="$argument"
done
if [ -f "$state/answer" ]; then
  if [ -n "$answerFile" ]; then cp "$state/answer" "$answerFile"; else cat "$state/answer"; fi
fi
exit "$(cat "$state/exit" 2>/dev/null || echo 0)"
)script";

std::vector<std::string> splitAtNul(const std::string& bytes) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) throw std::runtime_error("A recorded list does not end in a NUL.");
    parts.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

StandInAgentHome::StandInAgentHome() {
  std::filesystem::create_directories(bin());
  std::filesystem::create_directories(state());
  std::filesystem::create_directory(temporary());
  std::filesystem::permissions(temporary(), std::filesystem::perms::owner_all);
}

std::filesystem::path StandInAgentHome::installAgent(std::string_view name) const {
  const std::filesystem::path path = bin() / name;
  writeFixtureFile(path, std::string(standInScript));
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

void StandInAgentHome::set(std::string_view file, const std::string& bytes) const {
  writeFixtureFile(state() / file, bytes);
}

bool StandInAgentHome::has(std::string_view file) const { return std::filesystem::exists(state() / file); }

std::string StandInAgentHome::recorded(std::string_view file) const { return readFixtureFile(state() / file); }

std::vector<std::string> StandInAgentHome::recordedArguments() const { return splitAtNul(recorded("args")); }

std::vector<pid_t> StandInAgentHome::recordedDescendants() const {
  std::vector<pid_t> pids;
  std::istringstream lines(recorded("descendants"));
  for (pid_t pid = 0; lines >> pid;) pids.push_back(pid);
  return pids;
}

std::map<std::string, std::string> StandInAgentHome::recordedEnvironment() const {
  std::map<std::string, std::string> environment;
  for (const std::string& entry : splitAtNul(recorded("env"))) {
    const std::size_t equals = entry.find('=');
    environment.emplace(entry.substr(0, equals), equals == std::string::npos ? "" : entry.substr(equals + 1));
  }
  return environment;
}

std::map<std::string, std::string, std::less<>> StandInAgentHome::variables() const {
  return {{"HOME", home().string()}, {"PATH", "/usr/bin:/bin"}, {"TMPDIR", temporary().string()}};
}

std::vector<std::string> StandInAgentHome::leftoverPrivateFolders() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(temporary())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("tessaryn-narrative-")) names.push_back(name);
  }
  return names;
}

}  // namespace tessaryn::testing
