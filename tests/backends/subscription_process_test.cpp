#include "tessaryn/backends/subscription_process.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/activity/processing_failure_code.hpp"
#include "support/stand_in_agent.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/os/child_process_session.hpp"

namespace tessaryn {
namespace {

using Code = ActivityProcessingFailure::Code;
using ActivitySubscriptionProcess::Invocation;
using ActivitySubscriptionProcess::Result;
using ActivitySubscriptionProcess::run;

class SubscriptionProcessTest : public ::testing::Test {
 protected:
  ActivitySubscriptionProcess::Surroundings surroundings() const {
    return {.environment = Environment::fromVariables(home.variables()), .parent = std::nullopt};
  }

  Invocation shell(std::string script, double timeoutSeconds = 10) const {
    return Invocation{.executable = "/bin/sh",
                      .arguments = {"-c", std::move(script)},
                      .workingFolder = std::nullopt,
                      .input = {},
                      .timeoutSeconds = timeoutSeconds};
  }

  Code failureOf(const Invocation& invocation, const std::stop_token& stop = {}) const {
    return testing::failureCodeOf([&] { run(invocation, stop, surroundings()); });
  }

  testing::StandInAgentHome home;
};

TEST(SubscriptionProcessEnvironment, KeepsOnlyTheAllowedNamesAndForcesSafeMode) {
  const ProcessEnvironment helper{
      {"HOME", "/home/ada"},        {"PATH", "/usr/bin"},
      {"LANG", "de_DE.UTF-8"},      {"LC_ALL", "C"},
      {"LC_CTYPE", "UTF-8"},        {"CLAUDE_CONFIG_DIR", "/elsewhere"},
      {"CODEX_HOME", "/elsewhere"}, {"CLAUDE_CODE_SAFE_MODE", "0"},
      {"path", "/lower/case"},      {"TMPDIR", "/home/ada/tmp"},
  };
  const ProcessEnvironment expected{
      {"HOME", "/home/ada"},
      {"PATH", "/usr/bin"},
      {"LANG", "de_DE.UTF-8"},
      {"LC_ALL", "C"},
      {"TMPDIR", "/home/ada/tmp"},
      {"CLAUDE_CODE_SAFE_MODE", "1"},
      {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"},
  };
  EXPECT_EQ(ActivitySubscriptionProcess::environment(helper), expected);
}

TEST_F(SubscriptionProcessTest, GivesTheInputAndReturnsBothStreams) {
  Invocation invocation = shell("cat; printf 'said' >&2; exit 3");
  invocation.input = "line one\nline two";
  EXPECT_EQ(run(invocation, {}, surroundings()), (Result{3, "line one\nline two", "said"}));

  invocation.input.clear();
  EXPECT_EQ(run(invocation, {}, surroundings()), (Result{3, "", "said"}));
}

TEST_F(SubscriptionProcessTest, AChildThatReadsNothingStillGivesItsResult) {
  Invocation invocation = shell("exit 0");
  invocation.input = std::string(std::size_t{8} << 20, 'x');
  EXPECT_EQ(run(invocation, {}, surroundings()).status, 0);
}

TEST_F(SubscriptionProcessTest, StartsInThePrivateTemporaryFolderUnlessGivenOne) {
  EXPECT_EQ(run(shell("pwd"), {}, surroundings()).output, home.temporary().string() + "\n");

  Invocation invocation = shell("pwd");
  invocation.workingFolder = home.home();
  EXPECT_EQ(run(invocation, {}, surroundings()).output, home.home().string() + "\n");
}

TEST_F(SubscriptionProcessTest, CapsEachStreamAtTwoMebibytes) {
  const std::string exact = "head -c 2097152 /dev/zero";
  EXPECT_EQ(run(shell(exact), {}, surroundings()).output.size(), ActivitySubscriptionProcess::streamLimit);
  EXPECT_EQ(run(shell(exact + " >&2"), {}, surroundings()).error.size(), ActivitySubscriptionProcess::streamLimit);

  EXPECT_EQ(failureOf(shell("head -c 2097153 /dev/zero")), Code::subscriptionFailed);
  EXPECT_EQ(failureOf(shell("head -c 2097153 /dev/zero >&2")), Code::subscriptionFailed);
}

TEST_F(SubscriptionProcessTest, KillsAChildThatOutlivesItsTimeOut) {
  const double started = monotonicSeconds();
  EXPECT_EQ(failureOf(shell("sleep 30", 0.3)), Code::timedOut);
  EXPECT_LT(monotonicSeconds() - started, 2.0);
}

TEST_F(SubscriptionProcessTest, CancellationKillsTheChild) {
  std::stop_source stop;
  std::jthread canceller([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop.request_stop();
  });
  const double started = monotonicSeconds();
  EXPECT_THROW(run(shell("sleep 30"), stop.get_token(), surroundings()), Cancelled);
  EXPECT_LT(monotonicSeconds() - started, 2.0);

  EXPECT_THROW(run(shell("exit 0"), stop.get_token(), surroundings()), Cancelled);
}

TEST_F(SubscriptionProcessTest, TheParentsExitKillsTheChildWithAFailingStatus) {
  ChildProcessSession parent(
      ChildCommand{.executable = "/bin/sleep", .arguments = {"30"}, .environment = {}, .workingFolder = std::nullopt});
  std::jthread ender([&parent] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    parent.stop();
  });
  ActivitySubscriptionProcess::Surroundings watched = surroundings();
  watched.parent = parent.pid();
  const double started = monotonicSeconds();
  const Result result = run(shell("printf started; sleep 30"), {}, watched);
  EXPECT_EQ(result.status, SIGKILL);
  EXPECT_EQ(result.output, "started");
  EXPECT_LT(monotonicSeconds() - started, 2.0);
}

TEST_F(SubscriptionProcessTest, AMissingExecutableIsTheStartError) {
  Invocation invocation = shell("");
  invocation.executable = home.bin() / "claude";
  EXPECT_THROW(run(invocation, {}, surroundings()), std::system_error);
}

bool isRunning(pid_t pid) { return ::kill(pid, 0) == 0; }

// The stand-in leaves a child and a grandchild in a session of its own behind, both deaf to
// SIGTERM; whichever way the run ends, neither may outlive it.
TEST_F(SubscriptionProcessTest, NothingTheAgentStartedOutlivesTheRunOnAnyRoad) {
  struct Road {
    std::string name;
    std::string exitStatus;
    bool hangs = false;
    bool cancelled = false;
  };
  const std::vector<Road> roads{
      {.name = "success", .exitStatus = "0"},
      {.name = "failure", .exitStatus = "3"},
      {.name = "time-out", .exitStatus = "0", .hangs = true},
      {.name = "cancellation", .exitStatus = "0", .hangs = true, .cancelled = true},
  };
  const Invocation agent{.executable = home.installAgent("claude"),
                         .arguments = {"-p"},
                         .workingFolder = std::nullopt,
                         .input = "prompt",
                         .timeoutSeconds = 3};
  home.set("leave-descendants", "");
  for (const Road& road : roads) {
    std::filesystem::remove(home.state() / "descendants");
    std::filesystem::remove(home.state() / "pid");
    home.set("exit", road.exitStatus);
    if (road.hangs)
      home.set("sleep", "30");
    else
      std::filesystem::remove(home.state() / "sleep");
    std::stop_source stop;
    std::jthread canceller([&] {
      if (!road.cancelled) return;
      while (!home.has("pid")) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      stop.request_stop();
    });
    try {
      const Result result = run(agent, stop.get_token(), surroundings());
      EXPECT_EQ(std::to_string(result.status), road.exitStatus) << road.name;
    } catch (const std::exception&) {
      EXPECT_TRUE(road.hangs) << road.name;
    }
    const std::vector<pid_t> descendants = home.recordedDescendants();
    ASSERT_EQ(descendants.size(), 2u) << road.name;
    // A descendant that was ended has been reaped, and its number may already be another's.
    for (const pid_t descendant : descendants) {
      if (!isRunning(descendant)) continue;
      ADD_FAILURE() << road.name << ": " << descendant << " outlived the run";
      ::kill(descendant, SIGKILL);
    }
  }
}

}  // namespace
}  // namespace tessaryn
