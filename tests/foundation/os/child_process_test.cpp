#include "tessaryn/foundation/os/child_process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

// A generous bound that only shows that nothing hung; it never measures speed.
constexpr double kHangBoundSeconds = 20;

ChildCommand shell(const std::string& script, std::vector<std::string> arguments = {}) {
  ChildCommand command{"/bin/sh", {"-c", script, "sh"}, {{"PATH", "/usr/bin:/bin"}}, std::nullopt};
  command.arguments.insert(command.arguments.end(), arguments.begin(), arguments.end());
  return command;
}

ChildCommand program(const std::filesystem::path& executable, std::vector<std::string> arguments = {}) {
  ChildCommand command;
  command.executable = executable;
  command.arguments = std::move(arguments);
  return command;
}

ChildProcessResult runShell(const std::string& script, const ChildRunOptions& options = {}, double seconds = 30) {
  return runChildProcess(shell(script), options, Deadline::after(seconds));
}

// True when `pid` has been ended, whether or not its new parent has reaped it yet.
bool processIsGone(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(status)), std::istreambuf_iterator<char>());
  if (text.empty()) return true;
  const auto state = text.find(") ");
  return state != std::string::npos && text[state + 2] == 'Z';
}

bool becomesGone(pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    if (processIsGone(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(ChildProcess, PassesArgumentsEnvironmentInputAndFolderExactly) {
  testing::TemporaryFolder folder;
  auto command = shell(R"(printf '[%s]' "$@"; printf '|%s|%s|' "$GIVEN" "${HOME-unset}"; pwd; cat; echo oops >&2)",
                       {"one", "", "two words", "\"quoted\"", "$HOME"});
  command.environment["GIVEN"] = "value=with=equals";
  command.workingFolder = folder.path();
  ChildRunOptions options;
  options.input = std::string("line one\nline two\n\0end", 22);

  const auto result = runChildProcess(command, options, Deadline::after(30));

  EXPECT_TRUE(result.succeeded()) << describe(result);
  EXPECT_EQ(result.output, "[one][][two words][\"quoted\"][$HOME]|value=with=equals|unset|" + folder.path().string() +
                               "\n" + *options.input);
  EXPECT_EQ(result.error, "oops\n");
}

TEST(ChildProcess, TellsExitStatusFromSignal) {
  const auto failed = runShell("exit 3");
  EXPECT_EQ(failed.ending, ChildEnding::exited);
  EXPECT_EQ(failed.termination, (ChildTermination{3, std::nullopt}));
  EXPECT_FALSE(failed.succeeded());
  EXPECT_EQ(describe(failed), "The program exited with status 3.");

  const auto signalled = runShell("kill -SEGV $$");
  EXPECT_EQ(signalled.ending, ChildEnding::signalled);
  EXPECT_EQ(signalled.termination, (ChildTermination{std::nullopt, SIGSEGV}));
  EXPECT_FALSE(signalled.succeeded());
  EXPECT_EQ(describe(signalled), "The program was ended by signal SIGSEGV.");
}

TEST(ChildProcess, InputIsNullDeviceEmptyOrUnread) {
  EXPECT_EQ(runShell("cat; echo end").output, "end\n");
  ChildRunOptions empty;
  empty.input = "";
  EXPECT_EQ(runShell("cat; echo end", empty).output, "end\n");
  // A child that exits without reading makes the write fail quietly; this process lives on.
  ChildRunOptions large;
  large.input = std::string(std::size_t{4} * 1024 * 1024, 'x');
  const auto unread = runShell("exit 0", large);
  EXPECT_TRUE(unread.succeeded()) << describe(unread);
}

TEST(ChildProcess, KeepsOutputUpToItsLimitAndFailsPastIt) {
  struct Case {
    const char* script;
    std::size_t limit;
    ChildEnding ending;
  };
  for (const Case& row : {Case{"head -c 1000 /dev/zero", 1000, ChildEnding::exited},
                          Case{"head -c 1001 /dev/zero", 1000, ChildEnding::outputLimit},
                          Case{"head -c 1000 /dev/zero >&2", 1000, ChildEnding::exited},
                          Case{"head -c 1001 /dev/zero >&2", 1000, ChildEnding::outputLimit}}) {
    ChildRunOptions options;
    options.output.limit = row.limit;
    options.error.limit = row.limit;
    const auto result = runShell(row.script, options);
    EXPECT_EQ(result.ending, row.ending) << row.script;
    EXPECT_EQ(result.output.size() + result.error.size(), 1000u) << row.script;
  }
  ChildRunOptions limited;
  limited.output.limit = 1000;
  EXPECT_EQ(describe(runShell("head -c 2000 /dev/zero", limited)), "The program's output exceeds its limit.");
}

TEST(ChildProcess, DiscardedStreamsGoToTheNullDevice) {
  ChildRunOptions options;
  options.output.keep = false;
  options.error.limit = 10;
  const auto result = runShell("head -c 100000 /dev/zero; test -w /dev/stdout && echo writable >&2", options);
  EXPECT_TRUE(result.succeeded()) << describe(result);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.error, "writable\n");
}

TEST(ChildProcess, StopsAFloodingChild) {
  ChildRunOptions options;
  options.output.limit = 4096;
  const auto started = monotonicSeconds();
  const auto result = runShell("while :; do echo flood; done", options);
  EXPECT_EQ(result.ending, ChildEnding::outputLimit);
  EXPECT_EQ(result.output.size(), 4096u);
  EXPECT_TRUE(result.termination.signal || result.termination.exitStatus);
  EXPECT_LT(monotonicSeconds() - started, kHangBoundSeconds);
}

TEST(ChildProcess, StopsAHangingChildAndWhatItStartedAtTheDeadline) {
  ChildRunOptions options;
  options.terminationGraceSeconds = 5;
  const auto started = monotonicSeconds();
  const auto result = runShell("sleep 1000 & echo $!; wait", options, 0.3);
  EXPECT_EQ(result.ending, ChildEnding::deadline);
  EXPECT_EQ(result.termination.signal, SIGTERM);
  EXPECT_LT(monotonicSeconds() - started, kHangBoundSeconds);
  EXPECT_EQ(describe(result), "The program did not finish before its deadline.");
  const pid_t grandchild = std::stoi(result.output);
  EXPECT_TRUE(becomesGone(grandchild));
}

TEST(ChildProcess, KillsAChildThatIgnoresTermination) {
  ChildRunOptions options;
  options.terminationGraceSeconds = 0.3;
  const auto started = monotonicSeconds();
  const auto result = runShell("trap '' TERM; echo ready; while :; do sleep 0.05; done", options, 0.3);
  EXPECT_EQ(result.ending, ChildEnding::deadline);
  EXPECT_EQ(result.termination.signal, SIGKILL);
  EXPECT_EQ(result.output, "ready\n");
  EXPECT_LT(monotonicSeconds() - started, kHangBoundSeconds);
}

TEST(ChildProcess, ZeroGraceKillsAtOnce) {
  ChildRunOptions options;
  options.terminationGraceSeconds = 0;
  const auto result = runShell("sleep 1000", options, 0.2);
  EXPECT_EQ(result.ending, ChildEnding::deadline);
  EXPECT_EQ(result.termination.signal, SIGKILL);
}

TEST(ChildProcess, CancellationStopsTheChild) {
  std::stop_source source;
  std::jthread canceller([&source] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    source.request_stop();
  });
  const auto started = monotonicSeconds();
  const auto result = runChildProcess(shell("sleep 1000"), {}, Deadline::never(), source.get_token());
  EXPECT_EQ(result.ending, ChildEnding::cancelled);
  EXPECT_EQ(result.termination.signal, SIGTERM);
  EXPECT_LT(monotonicSeconds() - started, kHangBoundSeconds);

  // Work cancelled before it starts starts nothing.
  const auto early = runChildProcess(shell("exit 0"), {}, Deadline::never(), source.get_token());
  EXPECT_EQ(early.ending, ChildEnding::cancelled);
  EXPECT_EQ(early.termination, ChildTermination{});
}

TEST(ChildProcess, ADescendantHoldingThePipesDoesNotHoldTheRun) {
  const auto started = monotonicSeconds();
  const auto result = runShell("sleep 1000 & echo $!", {}, 600);
  EXPECT_TRUE(result.succeeded()) << describe(result);
  EXPECT_LT(monotonicSeconds() - started, kHangBoundSeconds);
  // Not ours to end through the run, but we started it: end it by its id.
  const pid_t grandchild = std::stoi(result.output);
  ::kill(grandchild, SIGKILL);
}

TEST(ChildProcess, ChildStartsWithCleanSignalStateAndNoStrayDescriptors) {
  // A descriptor without close-on-exec, a blocked signal and an ignored one in this process.
  const int stray = ::dup(STDOUT_FILENO);
  sigset_t blocked, previousMask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);
  struct sigaction ignore{}, previousAction{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGUSR2, &ignore, &previousAction);

  const auto result = runShell("grep -E '^Sig(Blk|Ign)' /proc/$$/status | cut -c 9-; ls /proc/$$/fd");

  sigaction(SIGUSR2, &previousAction, nullptr);
  pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
  ::close(stray);
  // Only the classic signals 1 to 31 are looked at: the C library keeps its own internal
  // real-time signals ignored across a spawn, and they are not ours to set.
  const auto classic = [](const std::string& mask) { return std::stoull(mask, nullptr, 16) & 0x7fffffffu; };
  ASSERT_EQ(result.output.size(), 40u) << result.output;
  EXPECT_EQ(classic(result.output.substr(0, 16)), 0u) << "blocked";
  EXPECT_EQ(classic(result.output.substr(17, 16)), 0u) << "ignored";
  EXPECT_EQ(result.output.substr(34), "0\n1\n2\n");
}

TEST(ChildProcess, RefusesWhatCannotStart) {
  EXPECT_THROW(runChildProcess(program("/nonexistent/program"), {}, Deadline::after(5)), std::system_error);
  EXPECT_THROW(runChildProcess(program("/etc/hostname"), {}, Deadline::after(5)), std::system_error);
  auto missingFolder = shell("exit 0");
  missingFolder.workingFolder = "/nonexistent/folder";
  EXPECT_THROW(runChildProcess(missingFolder, {}, Deadline::after(5)), std::system_error);
  EXPECT_THROW(runChildProcess(program("sh", {"-c", "exit 0"}), {}, Deadline::after(5)), TessarynError);
}

}  // namespace
}  // namespace tessaryn
