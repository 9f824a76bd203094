#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/os/process_environment.hpp"

namespace tessaryn {

/// The most bytes of one output stream that a run keeps unless told otherwise.
inline constexpr std::size_t kDefaultChildOutputLimit = std::size_t{2} * 1024 * 1024;
/// Time between SIGTERM and SIGKILL when a child is stopped, unless told otherwise.
inline constexpr double kDefaultTerminationGraceSeconds = 2.0;

/// What to start. There is no shell and no search: the executable is run as named, with exactly
/// these arguments and exactly this environment.
struct ChildCommand {
  std::filesystem::path executable;    ///< An absolute path; a relative one is refused.
  std::vector<std::string> arguments;  ///< Given as they are, after the executable's path as argument zero.
  ProcessEnvironment environment;      ///< The child's whole environment; nothing else is inherited.
  std::optional<std::filesystem::path> workingFolder;  ///< When absent, the caller's current folder.
};

/// What becomes of one output stream of a child.
struct OutputCapture {
  bool keep = true;                              ///< False: the stream goes to the null device.
  std::size_t limit = kDefaultChildOutputLimit;  ///< The most bytes kept.
};

/// How a child ended, as the system reports it: once it has ended, exactly one is set.
struct ChildTermination {
  std::optional<int> exitStatus;
  std::optional<int> signal;

  bool operator==(const ChildTermination&) const = default;
};

/// Why a run ended. Only `exited` lets the child end by itself; every other case stopped it.
enum class ChildEnding : std::uint8_t {
  exited,       ///< Ended by itself with an exit status, zero or not: the caller judges.
  signalled,    ///< Ended by a signal that the run did not send: a failure.
  outputLimit,  ///< Wrote more than a stream's limit ("output exceeds its limit").
  deadline,     ///< Still running at the deadline.
  cancelled,    ///< The caller asked the run to stop.
};

/// The outcome of one run.
struct ChildProcessResult {
  ChildEnding ending = ChildEnding::exited;
  /// How the child died. For a stopped child this is the signal, or the status it chose on SIGTERM.
  ChildTermination termination;
  std::string output;  ///< Standard output, at most its limit.
  std::string error;   ///< Standard error, at most its limit.

  /// Ended by itself with status 0.
  bool succeeded() const { return ending == ChildEnding::exited && termination.exitStatus == 0; }
};

/// How one run feeds and watches its child.
struct ChildRunOptions {
  /// Written whole to standard input, which is then closed, so the child sees end of input right
  /// after it; an empty text closes it at once. Absent: standard input is the null device. A child
  /// that exits without reading makes the rest of the input go unwritten; that is not a failure.
  std::optional<std::string> input;
  OutputCapture output;
  OutputCapture error;
  /// Between SIGTERM and SIGKILL when the run stops the child; 0 sends SIGKILL at once.
  double terminationGraceSeconds = kDefaultTerminationGraceSeconds;
  /// Nothing the child starts may outlive this process, on any road, SIGKILL included, whatever
  /// the child does to its guardians: the child runs under two (see guardian_spawn.hpp) that end
  /// and reap all of it when this process goes, and everything it left behind when it ends
  /// itself. The run is as before otherwise: the guardians end as the child did.
  bool guarded = false;
};

/// Runs one child to its end and returns how it ended with what it wrote.
///
/// The child starts in a process group of its own with default signal dispositions, an empty
/// signal mask and no descriptors but 0, 1 and 2. (The C library leaves its two internal real-time
/// signals ignored in a spawned child; every signal a program can name starts at its default.) One thread waits on all
/// of it in one `poll`: the pipes, a process descriptor of the child and a wake-up for `stop`. At the deadline, on
/// cancellation, or when a stream passes its limit, the whole group gets SIGTERM, then after the
/// grace SIGKILL, and the child is always reaped before this returns; nothing of the run is left.
/// Once the child has exited, output still in its pipes is read; a descendant that keeps a pipe
/// open is waited for at most a short while, never to the deadline.
///
/// A stop requested before the call starts nothing and returns `cancelled`.
///
/// Throws std::system_error when the child cannot be started (missing or not executable, a
/// working folder that cannot be entered), TessarynError for a relative executable path, and
/// std::system_error when reading a pipe fails (after stopping the child).
ChildProcessResult runChildProcess(const ChildCommand& command, const ChildRunOptions& options,
                                   const Deadline& deadline, const std::stop_token& stop = {});

/// One sentence for people on how the run ended.
std::string describe(const ChildProcessResult& result);

}  // namespace tessaryn
