#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "tessaryn/foundation/os/environment.hpp"
#include "tessaryn/foundation/os/process_environment.hpp"

namespace tessaryn::ActivitySubscriptionProcess {

// One run of a subscription command-line agent: a sign-in probe or a generation. The agent is
// started without a shell, with exactly the arguments given and an allow-listed environment, reads
// the whole request on standard input, and is ended with SIGKILL (never asked to stop) when it
// outlives its time-out, when the caller stops, when a stream passes its cap, or when this
// helper's parent exits.

/// The most bytes kept of standard output and of standard error; one byte more is a failure.
inline constexpr std::size_t streamLimit = 2097152;

/// The variables of this helper's environment that an agent sees, compared by exact name.
inline constexpr std::string_view keptVariables[] = {
    "HOME", "USER", "LOGNAME", "PATH", "TMPDIR", "LANG", "LC_ALL", "__CF_USER_TEXT_ENCODING",
};
/// Set to "1" for every agent, whatever the helper's own environment holds.
inline constexpr std::string_view forcedVariables[] = {
    "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC",
    "CLAUDE_CODE_SAFE_MODE",
};

/// How an agent that ran ended, with what it wrote.
struct Result {
  /// 0 for success. An agent that exited gives its exit status; one killed by a signal (the
  /// parent watch's SIGKILL among them) gives the signal's number, so it is never 0.
  int status = 0;
  std::string output;  ///< Standard output, at most `streamLimit` bytes.
  std::string error;   ///< Standard error, at most `streamLimit` bytes.

  bool operator==(const Result&) const = default;
};

/// One run to make.
struct Invocation {
  std::filesystem::path executable;  ///< An absolute path.
  std::vector<std::string> arguments;
  /// Where the agent starts; absent: the private temporary folder of this user.
  std::optional<std::filesystem::path> workingFolder;
  std::string input;  ///< Written whole to standard input, which is then closed.
  double timeoutSeconds = 0;
};

/// What a run reads of its surroundings; tests hand in their own.
struct Surroundings {
  /// The helper's environment, filtered for the agent, and the source of the default working folder.
  Environment environment = Environment::ofProcess();
  /// The process whose exit ends the agent; absent: this helper's parent.
  std::optional<pid_t> parent;
};

/// The agent's environment: only `keptVariables` of `helper`, values unchanged, then each of
/// `forcedVariables` set to "1".
ProcessEnvironment environment(const ProcessEnvironment& helper);

/// Runs the agent to its end. The deadline is on the monotonic clock.
///
/// Throws the system's error when the agent cannot be started; `ActivityProcessingFailure`
/// `timedOut` when it is still running at the time-out and `subscriptionFailed` when a stream
/// passes `streamLimit`; `Cancelled` when `stop` is requested. When the parent exits the agent is
/// killed and its `Result` returned, with the signal's number as its status. The agent is always
/// reaped before this returns, and every process it started, in its session or another, is ended.
/// The agent runs under guardians (`ChildRunOptions::guarded`), so that when this helper dies by
/// any road, SIGKILL included, the agent and everything it started end soon after, whatever the
/// agent did to its guardians.
Result run(const Invocation& invocation, const std::stop_token& stop, const Surroundings& surroundings = {});

}  // namespace tessaryn::ActivitySubscriptionProcess
