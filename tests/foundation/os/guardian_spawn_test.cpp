#include "tessaryn/foundation/os/guardian_spawn.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/stand_in_agent.hpp"
#include "tessaryn/foundation/os/child_process.hpp"
#include "tessaryn/foundation/os/process_descriptor.hpp"
#include "tessaryn/foundation/os/process_pipe.hpp"

namespace tessaryn {
namespace {

// A generous bound that only shows that nothing hung; it never measures speed.
constexpr double kHangBoundSeconds = 20;

ChildCommand shell(const std::string& script) {
  return ChildCommand{"/bin/sh", {"-c", script, "sh"}, {{"PATH", "/usr/bin:/bin"}}, std::nullopt};
}

ChildRunOptions guarded(ChildRunOptions options = {}) {
  options.guarded = true;
  return options;
}

// True when `pid` has been ended, whether or not its new parent has reaped it yet.
bool processIsGone(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(status)), std::istreambuf_iterator<char>());
  if (text.empty()) return true;
  const auto state = text.find(") ");
  return state != std::string::npos && text[state + 2] == 'Z';
}

std::vector<pid_t> numbersIn(const std::string& text) {
  std::vector<pid_t> numbers;
  std::istringstream words(text);
  for (pid_t number = 0; words >> number;) numbers.push_back(number);
  return numbers;
}

// A child that leaves a process behind in a session of its own and one in the background, both
// deaf to SIGTERM, and prints their process IDs.
constexpr const char* kLeavesTwoBehind =
    "trap '' TERM; setsid sleep 300 < /dev/null > /dev/null 2>&1 & echo $!;"
    " (trap '' TERM; exec sleep 300) < /dev/null > /dev/null 2>&1 & echo $!";

// The blocked and the ignored signals of 1 to 31, then the open descriptors.
constexpr const char* kSignalStateAndDescriptors =
    "for field in SigBlk SigIgn; do mask=$(grep ^$field /proc/$$/status | cut -c 9-);"
    " echo $((0x$mask & 0x7fffffff)); done; ls /proc/$$/fd";

TEST(GuardedChildProcess, EndsAsTheChildDidWithWhatItWrote) {
  struct Road {
    const char* name;
    std::string script;
    std::optional<std::string> input;
  };
  const std::vector<Road> roads{
      {"success", "cat; echo done >&2", "input\n"},
      {"exit status", "echo partial; exit 3", std::nullopt},
      {"signal", "kill -SEGV $$", std::nullopt},
      // The classic signals 1 to 31 only: the C library keeps its own internal ones as it likes.
      {"clean start", kSignalStateAndDescriptors, std::nullopt},
  };
  for (const Road& road : roads) {
    ChildRunOptions options;
    options.input = road.input;
    const auto direct = runChildProcess(shell(road.script), options, Deadline::after(30));
    const auto underGuardian = runChildProcess(shell(road.script), guarded(options), Deadline::after(30));
    EXPECT_EQ(underGuardian.ending, direct.ending) << road.name;
    EXPECT_EQ(underGuardian.termination, direct.termination) << road.name;
    EXPECT_EQ(underGuardian.output, direct.output) << road.name;
    EXPECT_EQ(underGuardian.error, direct.error) << road.name;
  }
}

// At the deadline the group gets SIGTERM, then SIGKILL after the grace: the guardian lets the
// child answer SIGTERM itself and ends as it does.
TEST(GuardedChildProcess, IsStoppedAsADirectRunIs) {
  struct Road {
    const char* name;
    const char* script;
    double graceSeconds;
    int signal;
  };
  const std::vector<Road> roads{
      {"answers SIGTERM", "sleep 1000", 5, SIGTERM},
      {"ignores SIGTERM", "trap '' TERM; while :; do sleep 0.05; done", 0.3, SIGKILL},
      {"no grace", "sleep 1000", 0, SIGKILL},
  };
  for (const Road& road : roads) {
    ChildRunOptions options;
    options.terminationGraceSeconds = road.graceSeconds;
    const auto result = runChildProcess(shell(road.script), guarded(options), Deadline::after(0.3));
    EXPECT_EQ(result.ending, ChildEnding::deadline) << road.name;
    EXPECT_EQ(result.termination.signal, road.signal) << road.name;
  }
}

TEST(GuardedChildProcess, RefusesWhatCannotStartWithTheSystemsReason) {
  auto missingFolder = shell("exit 0");
  missingFolder.workingFolder = "/nonexistent/folder";
  const std::vector<ChildCommand> refusals{
      {"/nonexistent/program", {}, {}, std::nullopt},
      {"/etc/hostname", {}, {}, std::nullopt},
      missingFolder,
  };
  const auto reasonFor = [](const ChildCommand& command, const ChildRunOptions& options) {
    try {
      runChildProcess(command, options, Deadline::after(5));
    } catch (const std::system_error& refused) {
      return refused.code().value();
    }
    return 0;
  };
  for (const ChildCommand& command : refusals) {
    const int reason = reasonFor(command, {});
    ASSERT_NE(reason, 0) << command.executable;
    EXPECT_EQ(reasonFor(command, guarded()), reason) << command.executable;
  }
}

TEST(GuardedChildProcess, WhatTheChildLeftBehindIsEndedWithIt) {
  const auto result = runChildProcess(shell(kLeavesTwoBehind), guarded(), Deadline::after(30));
  EXPECT_TRUE(result.succeeded()) << describe(result);
  const std::vector<pid_t> leftBehind = numbersIn(result.output);
  ASSERT_EQ(leftBehind.size(), 2u) << result.output;
  // The guardian reaps them before it ends, and the run reaps the guardian: nothing is awaited here.
  for (const pid_t pid : leftBehind) {
    if (processIsGone(pid)) continue;
    ADD_FAILURE() << pid << " outlived the run";
    ::kill(pid, SIGKILL);
  }
}

// At the deadline the guardian, not the run, ends the child: what went to a session of its own
// is gone with the rest, although no subreaper of this process would take it in.
TEST(GuardedChildProcess, WhatTheChildLeftBehindIsEndedAtTheDeadline) {
  const std::string script = std::string(kLeavesTwoBehind) + "; exec sleep 300";
  const auto result = runChildProcess(shell(script), guarded(), Deadline::after(0.5));
  EXPECT_EQ(result.ending, ChildEnding::deadline) << describe(result);
  EXPECT_EQ(result.termination.signal, SIGKILL) << describe(result);
  const std::vector<pid_t> leftBehind = numbersIn(result.output);
  ASSERT_EQ(leftBehind.size(), 2u) << result.output;
  for (const pid_t pid : leftBehind) {
    if (processIsGone(pid)) continue;
    ADD_FAILURE() << pid << " outlived the run";
    ::kill(pid, SIGKILL);
  }
}

// A child that stops its guardian cannot hold the run past its deadline for more than a bounded
// wait.
TEST(GuardedChildProcess, AGuardianStoppedByItsChildStillEndsTheRun) {
  const auto started = Deadline::after(kHangBoundSeconds);
  const auto result = runChildProcess(shell("kill -STOP $PPID; exec sleep 300"), guarded(), Deadline::after(0.5));
  EXPECT_EQ(result.ending, ChildEnding::deadline) << describe(result);
  EXPECT_FALSE(started.hasPassed());
}

TEST(GuardedChildProcess, AClosedLifelineEndsTheChildAndEverythingItStarted) {
  Pipe output = openPipe();
  const FileDescriptor input = FileDescriptor::open("/dev/null", O_RDONLY);
  const std::string script = std::string(kLeavesTwoBehind) + "; echo $$; exec sleep 300";
  GuardedChild guardian = spawnUnderGuardian(
      shell(script), {.input = input.get(), .output = output.writeEnd.get(), .error = output.writeEnd.get()});
  output.writeEnd.reset();

  // Three lines: the two left behind, then the child itself, which then hangs.
  std::string printed;
  char chunk[256];
  while (numbersIn(printed).size() < 3 || printed.back() != '\n') {
    const ssize_t count = ::read(output.readEnd.get(), chunk, sizeof chunk);
    ASSERT_GT(count, 0) << printed;
    printed.append(chunk, static_cast<std::size_t>(count));
  }
  std::vector<FileDescriptor> watched;
  for (const pid_t pid : numbersIn(printed)) watched.push_back(openPidDescriptor(pid));
  const FileDescriptor guardianWatch = openPidDescriptor(guardian.pid);

  guardian.lifeline.reset();

  const Deadline bound = Deadline::after(kHangBoundSeconds);
  EXPECT_TRUE(waitReadable(guardianWatch.get(), bound)) << "the guardian outlived its lifeline";
  for (std::size_t index = 0; index < watched.size(); ++index)
    EXPECT_TRUE(waitReadable(watched[index].get(), bound)) << numbersIn(printed)[index] << " outlived the lifeline";
  int status = 0;
  ASSERT_EQ(::waitpid(guardian.pid, &status, 0), guardian.pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  // Ours to end when the guardian failed; those it ended are reaped, and their numbers may be taken.
  for (std::size_t index = 0; index < watched.size(); ++index)
    if (!waitReadable(watched[index].get(), Deadline::after(0))) ::kill(numbersIn(printed)[index], SIGKILL);
}

// One end of a FIFO, opened for reading and writing, so that neither side ever waits for the other
// to open it and no reader ever sees its end.
class Fifo {
 public:
  explicit Fifo(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::system_error(errno, std::generic_category(), "mkfifo");
    end_ = FileDescriptor::open(path, O_RDWR);
  }

  void writeLine(const std::string& line) const {
    const std::string bytes = line + "\n";
    ASSERT_EQ(::write(end_.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  /// The next line, or nothing when none came before the deadline.
  std::optional<std::string> readLine(const Deadline& deadline) {
    for (;;) {
      if (const auto newline = buffer_.find('\n'); newline != std::string::npos) {
        std::string line = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        return line;
      }
      if (!waitReadable(end_.get(), deadline)) return std::nullopt;
      char chunk[256];
      const ssize_t count = ::read(end_.get(), chunk, sizeof chunk);
      if (count <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(count));
    }
  }

 private:
  FileDescriptor end_;
  std::string buffer_;
};

// A caller that the test can kill outright: a child of the test that starts the command under a
// guardian, says which process the guardian is, and then only holds the lifeline.
class CallerToKill {
 public:
  explicit CallerToKill(const ChildCommand& command) {
    Pipe said = openPipe();
    pid_ = ::fork();
    if (pid_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (pid_ == 0) {
      said.readEnd.reset();
      becomeCaller(command, said.writeEnd.get());
    }
    said.writeEnd.reset();
    const Deadline bound = Deadline::after(kHangBoundSeconds);
    if (!waitReadable(said.readEnd.get(), bound) ||
        ::read(said.readEnd.get(), &guardian_, sizeof guardian_) != sizeof guardian_) {
      kill();
      throw std::runtime_error("the caller did not start its guardian");
    }
  }
  ~CallerToKill() { kill(); }
  CallerToKill(const CallerToKill&) = delete;
  CallerToKill& operator=(const CallerToKill&) = delete;

  pid_t guardian() const { return guardian_; }

  /// SIGKILL, as a crash or the out-of-memory killer would end it, and reaped.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  [[noreturn]] static void becomeCaller(const ChildCommand& command, int said) {
    // Should the test itself die, its caller goes too.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    try {
      const FileDescriptor nothing = FileDescriptor::open("/dev/null", O_RDWR);
      const GuardedChild child =
          spawnUnderGuardian(command, {.input = nothing.get(), .output = nothing.get(), .error = nothing.get()});
      if (::write(said, &child.pid, sizeof child.pid) != sizeof child.pid) ::_exit(1);
      for (;;) ::pause();
    } catch (...) {
      ::_exit(1);
    }
  }

  pid_t pid_ = -1;
  pid_t guardian_ = -1;
};

// Which of its guardians the agent turns on: its parent (the inner guardian), the one that its
// caller knows (the outer guardian), or both.
enum class Target : std::uint8_t { parent, outer, both };

// What a stand-in agent does to its guardians.
struct Turn {
  std::string_view name;
  std::string_view move;  ///< "stop", "kill" or "kill-group".
  Target target = Target::parent;
  bool leavesDescendants = false;  ///< A child, and a grandchild in a session of its own.
  std::string_view orphan = {};    ///< "before" or "after" the move: a double fork. Empty: none.
};

// A stand-in agent that turns on its guardians, and every process of the test that it names on
// the way, each watched from the moment it is named.
class AgentTurn {
 public:
  explicit AgentTurn(const Turn& turn) : turn_(turn) {
    if (turn.leavesDescendants) home_.set("leave-descendants", "");
    if (!turn.orphan.empty()) home_.set("orphan", std::string(turn.orphan));
    home_.set("guardian", std::string(turn.move));
  }
  AgentTurn(const AgentTurn&) = delete;
  AgentTurn& operator=(const AgentTurn&) = delete;

  ChildCommand command() const { return {home_.installAgent("claude"), {"-p"}, home_.variables(), std::nullopt}; }

  /// Reads who the agent is, its parent and what it left behind, lets it make its move and waits
  /// until the move is made. `guardian` is the one that the caller knows. False, with the failure
  /// added, when the agent did not do as it was told.
  bool makeMove(pid_t guardian) {
    const auto named = report_.readLine(bound_);
    if (!named) return failure("the agent never said who it is");
    watch(numbersIn(*named));
    if (ours_.size() != processesNamed() - (turn_.orphan == "after" ? 1 : 0)) return failure(*named);
    watch({guardian});
    const std::vector<pid_t> targets = targetsOf(guardian);
    std::string go = "go";
    for (const pid_t target : targets) go += " " + std::to_string(target);
    go_.writeLine(go);
    if (turn_.move == "stop") {
      const auto ready = report_.readLine(bound_);
      if (!ready || !ready->starts_with("ready")) return failure("the agent did not stop its guardians");
      watch(numbersIn(ready->substr(std::string_view("ready").size())));
    } else if (!waitReadable(watched_[indexOf(turn_.move == "kill" ? targets.front() : agent())].get(), bound_)) {
      return failure("the move killed nothing");
    }
    return ours_.size() == processesNamed() + 1 || failure("the agent named too few processes");
  }

  /// Every process named ends before the bound; one that does not is reported, then killed.
  void expectAllEnded() const {
    for (std::size_t index = 0; index < ours_.size(); ++index) {
      if (waitReadable(watched_[index].get(), bound_)) continue;
      ADD_FAILURE() << turn_.name << ": " << ours_[index] << " outlived its caller";
      ::kill(ours_[index], SIGKILL);
    }
  }

 private:
  pid_t agent() const { return ours_[0]; }
  pid_t parent() const { return ours_[1]; }

  // The agent and its parent, then what it left behind.
  std::size_t processesNamed() const {
    const std::size_t agentAndParent = 2;
    return agentAndParent + (turn_.leavesDescendants ? 2 : 0) + (turn_.orphan.empty() ? 0 : 1);
  }

  std::vector<pid_t> targetsOf(pid_t outer) const {
    switch (turn_.target) {
      case Target::parent:
        return {parent()};
      case Target::outer:
        return {outer};
      case Target::both:
        return {parent(), outer};
    }
    return {};
  }

  std::size_t indexOf(pid_t pid) const {
    return static_cast<std::size_t>(std::find(ours_.begin(), ours_.end(), pid) - ours_.begin());
  }

  void watch(const std::vector<pid_t>& pids) {
    for (const pid_t pid : pids) {
      ours_.push_back(pid);
      watched_.push_back(openPidDescriptor(pid));
    }
  }

  bool failure(std::string_view what) const {
    ADD_FAILURE() << turn_.name << ": " << what;
    return false;
  }

  Turn turn_;
  testing::StandInAgentHome home_;
  Fifo report_{home_.state() / "report"};
  Fifo go_{home_.state() / "go"};
  Deadline bound_ = Deadline::after(kHangBoundSeconds);
  std::vector<pid_t> ours_;
  std::vector<FileDescriptor> watched_;
};

// However the agent turns on its guardian, stopping it or killing it, on its own or with the
// agent's group, once the caller is killed outright nothing is left: not the agent, not what it
// left behind in its group, in a session of its own or to whoever takes in orphans, not a guardian.
TEST(GuardedChildProcess, NothingOutlivesAKilledCallerWhateverTheChildDidToItsGuardian) {
  const std::vector<Turn> turns{
      {.name = "stops its guardian", .move = "stop", .leavesDescendants = true},
      {.name = "kills its guardian", .move = "kill", .orphan = "before"},
      {.name = "stops its guardian, then double-forks", .move = "stop", .orphan = "after"},
      {.name = "kills its guardian, with a child in a session of its own", .move = "kill", .leavesDescendants = true},
      {.name = "kills its own process group", .move = "kill-group", .leavesDescendants = true},
  };
  for (const Turn& turn : turns) {
    AgentTurn agent(turn);
    CallerToKill caller(agent.command());
    const bool moved = agent.makeMove(caller.guardian());
    caller.kill();
    if (moved) agent.expectAllEnded();
  }
}

// The guardians end everything while their caller lives on: when the run closes the lifeline,
// although the agent stopped them both and no other process would wake them, and at once when
// the agent kills the one that the caller knows.
TEST(GuardedChildProcess, NothingOutlivesTheGuardianThatTheCallerKnows) {
  struct Road {
    Turn turn;
    bool closesLifeline;
  };
  const std::vector<Road> roads{
      {{.name = "stops both its guardians", .move = "stop", .target = Target::both, .leavesDescendants = true}, true},
      {{.name = "kills the outer guardian", .move = "kill", .target = Target::outer, .leavesDescendants = true}, false},
  };
  for (const auto& [turn, closesLifeline] : roads) {
    AgentTurn agent(turn);
    const FileDescriptor nothing = FileDescriptor::open("/dev/null", O_RDWR);
    GuardedChild guardian =
        spawnUnderGuardian(agent.command(), {.input = nothing.get(), .output = nothing.get(), .error = nothing.get()});
    const bool moved = agent.makeMove(guardian.pid);
    if (closesLifeline) guardian.lifeline.reset();
    if (moved) agent.expectAllEnded();
    ::kill(guardian.pid, SIGKILL);
    ::waitpid(guardian.pid, nullptr, 0);
  }
}

}  // namespace
}  // namespace tessaryn
