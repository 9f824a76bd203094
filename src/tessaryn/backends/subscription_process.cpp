#include "tessaryn/backends/subscription_process.hpp"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <thread>
#include <utility>

#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/os/child_process.hpp"
#include "tessaryn/foundation/os/descendant_reaper.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/foundation/os/process_descriptor.hpp"
#include "tessaryn/foundation/os/process_wake_event.hpp"
#include "tessaryn/foundation/os/temporary_folders.hpp"

namespace tessaryn::ActivitySubscriptionProcess {
namespace {

using Code = ActivityProcessingFailure::Code;

/// Stops a run when the watched parent exits. The watch has a thread of its own that waits on a
/// process descriptor of the parent, so it fires even while the run sits in its poll.
class ParentExitWatch {
 public:
  ParentExitWatch(std::optional<pid_t> parent, std::stop_source& run) : run_(run) {
    const pid_t watched = parent.value_or(::getppid());
    try {
      parentDescriptor_ = openPidDescriptor(watched);
    } catch (const std::system_error& error) {
      if (error.code().value() != ESRCH) throw;
      fire();
      return;
    }
    // The parent may have ended, and its number been taken, between getppid and the descriptor.
    if (!parent && ::getppid() != watched) {
      fire();
      return;
    }
    thread_ = std::thread([this] { waitForExit(); });
  }

  ~ParentExitWatch() {
    wake_.signal();
    if (thread_.joinable()) thread_.join();
  }
  ParentExitWatch(const ParentExitWatch&) = delete;
  ParentExitWatch& operator=(const ParentExitWatch&) = delete;

  bool fired() const { return fired_.load(); }

 private:
  void waitForExit() {
    pollfd entries[] = {{parentDescriptor_.get(), POLLIN, 0}, {wake_.descriptor(), POLLIN, 0}};
    for (;;) {
      const int ready = ::poll(entries, 2, -1);
      if (ready < 0 && errno == EINTR) continue;
      // A poll that cannot wait any more must not leave the agent unwatched: treat it as an exit.
      if (ready < 0 || entries[0].revents != 0) fire();
      return;
    }
  }

  void fire() {
    fired_.store(true);
    run_.request_stop();
  }

  std::stop_source& run_;
  FileDescriptor parentDescriptor_;
  WakeEvent wake_;
  std::atomic<bool> fired_{false};
  std::thread thread_;
};

ChildCommand commandOf(const Invocation& invocation, const Environment& helper) {
  return ChildCommand{
      .executable = invocation.executable,
      .arguments = invocation.arguments,
      .environment = environment(helper.variables()),
      .workingFolder = invocation.workingFolder.value_or(privateTemporaryDirectory(helper)),
  };
}

ChildRunOptions optionsOf(const Invocation& invocation) {
  return ChildRunOptions{
      .input = invocation.input,
      .output = {.keep = true, .limit = streamLimit},
      .error = {.keep = true, .limit = streamLimit},
      // An agent is never asked to stop: it is killed at once.
      .terminationGraceSeconds = 0,
      // A helper that is killed outright leaves nothing of the agent running either.
      .guarded = true,
  };
}

int statusOf(const ChildTermination& termination) {
  if (termination.exitStatus) return *termination.exitStatus;
  return termination.signal.value_or(SIGKILL);
}

Result resultOf(ChildProcessResult&& run) {
  return Result{.status = statusOf(run.termination), .output = std::move(run.output), .error = std::move(run.error)};
}

}  // namespace

ProcessEnvironment environment(const ProcessEnvironment& helper) {
  ProcessEnvironment kept = keepOnly(helper, keptVariables);
  const std::string enabled = "1";
  for (const std::string_view name : forcedVariables) kept[std::string(name)] = enabled;
  return kept;
}

Result run(const Invocation& invocation, const std::stop_token& stop, const Surroundings& surroundings) {
  throwIfCancelled(stop);
  const ChildCommand command = commandOf(invocation, surroundings.environment);
  std::stop_source runStop;
  const std::stop_callback forwardStop(stop, [&runStop] { runStop.request_stop(); });
  const ParentExitWatch parentWatch(surroundings.parent, runStop);
  // Whatever the agent started is ended with it, on every road out of this function.
  const DescendantReaper descendants;

  ChildProcessResult outcome =
      runChildProcess(command, optionsOf(invocation), Deadline::after(invocation.timeoutSeconds), runStop.get_token());
  switch (outcome.ending) {
    case ChildEnding::exited:
    case ChildEnding::signalled:
      return resultOf(std::move(outcome));
    case ChildEnding::outputLimit:
      throw ActivityProcessingFailure(Code::subscriptionFailed);
    case ChildEnding::deadline:
      throw ActivityProcessingFailure(Code::timedOut);
    case ChildEnding::cancelled:
      if (stop.stop_requested() || !parentWatch.fired()) throw Cancelled();
      return resultOf(std::move(outcome));
  }
  throw Cancelled();
}

}  // namespace tessaryn::ActivitySubscriptionProcess
