#include "tessaryn/foundation/os/descendant_reaper.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>

#include <sstream>
#include <vector>

#include "tessaryn/foundation/os/child_process.hpp"
#include "tessaryn/foundation/os/child_process_session.hpp"

namespace tessaryn {
namespace {

bool isRunning(pid_t pid) { return ::kill(pid, 0) == 0; }

bool isSubreaper() {
  int value = 0;
  ::prctl(PR_GET_CHILD_SUBREAPER, &value);
  return value != 0;
}

// A child that leaves a background process and one in a session of its own, both deaf to SIGTERM,
// and prints their numbers.
std::vector<pid_t> runChildThatLeavesTwo() {
  const std::string script =
      "trap '' TERM; sleep 300 < /dev/null > /dev/null 2>&1 & echo $!; "
      "setsid sleep 300 < /dev/null > /dev/null 2>&1 & echo $!";
  const ChildProcessResult result = runChildProcess(
      {.executable = "/bin/sh", .arguments = {"-c", script}, .environment = {}, .workingFolder = std::nullopt}, {},
      Deadline::after(10));
  std::vector<pid_t> pids;
  std::istringstream lines(result.output);
  for (pid_t pid = 0; lines >> pid;) pids.push_back(pid);
  return pids;
}

TEST(DescendantReaper, EndsWhatAChildLeftBehindAndSparesTheChildrenFromBefore) {
  ChildProcessSession earlier(
      ChildCommand{.executable = "/bin/sleep", .arguments = {"300"}, .environment = {}, .workingFolder = std::nullopt});
  std::vector<pid_t> left;
  {
    const DescendantReaper reaper;
    EXPECT_TRUE(isSubreaper());
    left = runChildThatLeavesTwo();
    ASSERT_EQ(left.size(), 2u);
    reaper.endDescendants();
    for (const pid_t pid : left) EXPECT_FALSE(isRunning(pid)) << pid;
    EXPECT_TRUE(earlier.isRunning());

    left = runChildThatLeavesTwo();
    ASSERT_EQ(left.size(), 2u);
  }
  for (const pid_t pid : left) EXPECT_FALSE(isRunning(pid)) << pid << " outlived the reaper";
  EXPECT_TRUE(earlier.isRunning());
  EXPECT_FALSE(isSubreaper());
  for (const pid_t pid : left) ::kill(pid, SIGKILL);
}

}  // namespace
}  // namespace tessaryn
