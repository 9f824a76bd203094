#include "tessaryn/foundation/os/child_process_session.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "tessaryn/foundation/core/cancelled.hpp"

namespace tessaryn {
namespace {

constexpr double kHangBoundSeconds = 20;

ChildCommand shell(const std::string& script) {
  ChildCommand command;
  command.executable = "/bin/sh";
  command.arguments = {"-c", script};
  command.environment = {{"PATH", "/usr/bin:/bin"}};
  return command;
}

// Answers every line it reads with "got " and the line, until end of input.
const char* const kEcho = R"(while IFS= read -r line; do printf 'got %s\n' "$line"; done)";

Deadline soon() { return Deadline::after(30); }

ChildProcessError::Kind kindOfFailure(const std::function<void()>& exchange) {
  try {
    exchange();
  } catch (const ChildProcessError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "the exchange did not fail";
  return ChildProcessError::Kind::deadline;
}

TEST(ChildProcessSession, ExchangesLinesAndSeesTheEndOfOutput) {
  ChildProcessSession child(shell(kEcho));
  child.writeLine("first", soon());
  EXPECT_EQ(child.readLine(soon()), "got first");
  child.write("sec", soon());
  child.write("ond\nthird\n", soon());
  EXPECT_EQ(child.readLine(soon()), "got second");
  EXPECT_EQ(child.readLine(soon()), "got third");
  EXPECT_TRUE(child.isRunning());

  child.closeInput();
  EXPECT_EQ(child.readLine(soon()), std::nullopt);
  EXPECT_TRUE(child.outputEnded());
  EXPECT_EQ(child.stop(), (ChildTermination{0, std::nullopt}));
  EXPECT_FALSE(child.isRunning());
  EXPECT_EQ(kindOfFailure([&] { child.writeLine("late", soon()); }), ChildProcessError::Kind::inputClosed);
}

TEST(ChildProcessSession, SkipsAnOverlongLineAndStaysInStep) {
  ChildSessionOptions options;
  options.lineLimit = 100;
  ChildProcessSession child(
      shell("printf '%0100d\\n' 0; head -c 300000 /dev/zero | tr '\\0' x; printf '\\nafter\\n'; head -c 500 /dev/zero"),
      options);
  EXPECT_EQ(child.readLine(soon()).value_or("").size(), 100u);
  EXPECT_EQ(kindOfFailure([&] { child.readLine(soon()); }), ChildProcessError::Kind::lineTooLong);
  EXPECT_FALSE(child.outputEnded());
  EXPECT_EQ(child.readLine(soon()), "after");
  // The output ends inside a second long line.
  EXPECT_EQ(kindOfFailure([&] { child.readLine(soon()); }), ChildProcessError::Kind::lineTooLong);
  EXPECT_TRUE(child.outputEnded());
  EXPECT_EQ(child.readLine(soon()), std::nullopt);
}

TEST(ChildProcessSession, RefusesAnOverlongLineThatArrivesWhole) {
  ChildSessionOptions options;
  options.lineLimit = 100;
  // One write brings the long line, its newline and the next line together.
  ChildProcessSession child(shell("printf '%0101d\\nnext\\n' 0"), options);
  EXPECT_EQ(kindOfFailure([&] { child.readLine(soon()); }), ChildProcessError::Kind::lineTooLong);
  EXPECT_EQ(child.readLine(soon()), "next");
}

TEST(ChildProcessSession, ASilentChildFailsTheReadAtTheDeadline) {
  ChildSessionOptions options;
  options.terminationGraceSeconds = 0.2;
  ChildProcessSession child(shell("trap '' TERM; while :; do sleep 0.05; done"), options);
  const auto started = monotonicSeconds();
  EXPECT_EQ(kindOfFailure([&] { child.readLine(Deadline::after(0.2)); }), ChildProcessError::Kind::deadline);
  EXPECT_EQ(child.stop().signal, SIGKILL);
  EXPECT_LT(monotonicSeconds() - started, kHangBoundSeconds);
}

TEST(ChildProcessSession, AWriteToAStuckChildEndsAtTheDeadline) {
  // The child reads nothing, so the pipe fills.
  ChildProcessSession child(shell("exec sleep 1000"));
  const std::string large(std::size_t{1024} * 1024, 'x');
  EXPECT_EQ(kindOfFailure([&] { child.write(large, Deadline::after(0.2)); }), ChildProcessError::Kind::deadline);
  EXPECT_EQ(child.stop().signal, SIGTERM);
}

TEST(ChildProcessSession, AWriteToAChildThatLeftFailsWithoutASignal) {
  ChildProcessSession child(shell("exit 0"));
  EXPECT_EQ(child.readLine(soon()), std::nullopt);
  const std::string large(std::size_t{1024} * 1024, 'x');
  EXPECT_EQ(kindOfFailure([&] { child.write(large, soon()); }), ChildProcessError::Kind::inputClosed);
  EXPECT_EQ(child.stop(), (ChildTermination{0, std::nullopt}));
}

TEST(ChildProcessSession, WritesDoNotDeadlockAgainstAChattyChild) {
  // The child answers every byte before it has read the whole input.
  ChildProcessSession child(shell("while IFS= read -r line; do echo \"$line\"; done"));
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += "a line that comes back\n";
  child.write(lines, soon());
  child.closeInput();
  int count = 0;
  while (auto line = child.readLine(soon())) ++count;
  EXPECT_EQ(count, 20000);
}

TEST(ChildProcessSession, KeepsStandardErrorUpToItsLimit) {
  ChildSessionOptions options;
  options.error = {true, 10};
  ChildProcessSession child(shell("head -c 100000 /dev/zero | tr '\\0' e >&2; echo done"), options);
  EXPECT_EQ(child.readLine(soon()), "done");
  EXPECT_EQ(child.readLine(soon()), std::nullopt);
  EXPECT_EQ(child.error(), "eeeeeeeeee");
}

TEST(ChildProcessSession, CancellationEndsAWaitingRead) {
  ChildProcessSession child(shell("exec sleep 1000"));
  std::stop_source source;
  std::jthread canceller([&source] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    source.request_stop();
  });
  EXPECT_THROW(child.readLine(Deadline::never(), source.get_token()), Cancelled);
}

TEST(ChildProcessSession, DestroyingASessionStopsItsChild) {
  pid_t pid = 0;
  {
    ChildProcessSession child(shell("exec sleep 1000"));
    pid = child.pid();
  }
  // Reaped, so the number no longer names our child.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
}

}  // namespace
}  // namespace tessaryn
