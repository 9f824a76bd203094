#include "tessaryn/foundation/os/guardian_spawn.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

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

}  // namespace
}  // namespace tessaryn
