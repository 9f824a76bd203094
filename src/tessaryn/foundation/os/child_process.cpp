#include "tessaryn/foundation/os/child_process.hpp"

#include <string.h>

#include <algorithm>
#include <utility>

#include "tessaryn/foundation/os/child_process_engine.hpp"

namespace tessaryn {
namespace {

// How long output is still read after the child has exited, for a descendant that keeps a pipe
// open; what the child itself wrote is in the pipe already.
constexpr double kOutputLingerSeconds = 1.0;

ChildProcessEngine::Plan planOf(const ChildRunOptions& options) {
  using Excess = ChildProcessEngine::Excess;
  return {
      .inputPipe = options.input.has_value(),
      .output = {options.output.keep, options.output.limit, Excess::stopRun},
      .error = {options.error.keep, options.error.limit, Excess::stopRun},
      .terminationGraceSeconds = options.terminationGraceSeconds,
      .guarded = options.guarded,
  };
}

ChildEnding endingOf(ChildProcessEngine::Pause pause) {
  switch (pause) {
    case ChildProcessEngine::Pause::outputLimit:
      return ChildEnding::outputLimit;
    case ChildProcessEngine::Pause::cancelled:
      return ChildEnding::cancelled;
    default:
      return ChildEnding::deadline;
  }
}

ChildEnding endingOf(const ChildTermination& termination) {
  return termination.signal ? ChildEnding::signalled : ChildEnding::exited;
}

// The child ended by itself: collect it, then what is left in its pipes.
ChildProcessResult finishExited(ChildProcessEngine& child, const Deadline& deadline, const std::stop_token& stop) {
  ChildProcessResult result;
  result.termination = child.reap();
  result.ending = endingOf(result.termination);
  child.closeInput();
  const Deadline linger = Deadline::after(std::min(deadline.remainingSeconds(), kOutputLingerSeconds));
  const auto pause = child.pump(linger, stop, [&child] { return child.outputsEnded(); });
  if (pause == ChildProcessEngine::Pause::outputLimit) result.ending = ChildEnding::outputLimit;
  return result;
}

ChildProcessResult finishStopped(ChildProcessEngine& child, ChildProcessEngine::Pause pause) {
  ChildProcessResult result;
  result.ending = endingOf(pause);
  result.termination = child.terminate();
  return result;
}

std::string signalName(int signal) {
  const char* abbreviation = sigabbrev_np(signal);
  return abbreviation ? std::string("SIG") + abbreviation : std::to_string(signal);
}

}  // namespace

ChildProcessResult runChildProcess(const ChildCommand& command, const ChildRunOptions& options,
                                   const Deadline& deadline, const std::stop_token& stop) {
  // Work that is already cancelled starts nothing.
  if (stop.stop_requested()) {
    ChildProcessResult cancelled;
    cancelled.ending = ChildEnding::cancelled;
    return cancelled;
  }
  ChildProcessEngine child(command, planOf(options));
  if (options.input) child.queueInput(*options.input);
  child.closeInputWhenWritten();

  const auto pause = child.pump(deadline, stop, [&child] { return child.exitNoticed(); });
  ChildProcessResult result =
      pause == ChildProcessEngine::Pause::satisfied ? finishExited(child, deadline, stop) : finishStopped(child, pause);
  result.output = std::move(child.output());
  result.error = std::move(child.error());
  return result;
}

std::string describe(const ChildProcessResult& result) {
  switch (result.ending) {
    case ChildEnding::exited:
      return "The program exited with status " + std::to_string(result.termination.exitStatus.value_or(-1)) + ".";
    case ChildEnding::signalled:
      return "The program was ended by signal " + signalName(result.termination.signal.value_or(0)) + ".";
    case ChildEnding::outputLimit:
      return "The program's output exceeds its limit.";
    case ChildEnding::deadline:
      return "The program did not finish before its deadline.";
    case ChildEnding::cancelled:
      return "The program was stopped because its work was cancelled.";
  }
  return "The program ended.";
}

}  // namespace tessaryn
