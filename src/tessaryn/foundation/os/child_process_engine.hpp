#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/os/child_process.hpp"
#include "tessaryn/foundation/os/guardian_spawn.hpp"
#include "tessaryn/foundation/os/process_descriptor.hpp"
#include "tessaryn/foundation/os/process_pipe.hpp"
#include "tessaryn/foundation/os/process_wake_event.hpp"

namespace tessaryn {

/// The machinery that `runChildProcess` and `ChildProcessSession` share: one started child, its
/// pipes, and the one `poll` loop that moves bytes and notices its end. Callers use those two forms;
/// this type is theirs.
///
/// One thread uses an engine at a time; only the stop callback of a pump reaches it from another
/// thread, and that only signals a wake-up event.
class ChildProcessEngine {
 public:
  /// What happens to bytes of an output stream past its limit.
  enum class Excess : std::uint8_t {
    stopRun,   ///< Dropped, and the pump reports `outputLimit`.
    drop,      ///< Dropped quietly.
    holdBack,  ///< Left in the pipe: the stream is not read while its buffer is past the limit.
  };

  struct Stream {
    bool keep = true;
    std::size_t limit = kDefaultChildOutputLimit;
    Excess excess = Excess::stopRun;
  };

  struct Plan {
    bool inputPipe = true;  ///< False: standard input is the null device.
    Stream output;
    Stream error;
    double terminationGraceSeconds = kDefaultTerminationGraceSeconds;
    /// Starts the child under guardians (`spawnUnderGuardian`), so that nothing it starts
    /// outlives this process.
    bool guarded = false;
  };

  /// Why a pump returned.
  enum class Pause : std::uint8_t { satisfied, outputLimit, deadline, cancelled, quiet };

  /// Starts the child. Throws as `runChildProcess` describes; nothing is left running on a throw.
  ChildProcessEngine(const ChildCommand& command, const Plan& plan);
  /// Stops and reaps a child that was not reaped yet.
  ~ChildProcessEngine();
  ChildProcessEngine(const ChildProcessEngine&) = delete;
  ChildProcessEngine& operator=(const ChildProcessEngine&) = delete;

  /// Moves bytes until `satisfied` holds, a stream passes a `stopRun` limit, `stop` is requested,
  /// the deadline passes, or nothing more can happen (`quiet`: every pipe closed and the child
  /// gone). `satisfied` is checked first, before anything is waited for.
  Pause pump(const Deadline& deadline, const std::stop_token& stop, const std::function<bool()>& satisfied);

  /// Adds bytes to what the pumps write to standard input.
  void queueInput(std::string_view bytes);
  bool inputPending() const { return inputOffset_ < pendingInput_.size(); }
  /// Closes standard input once what is queued is written (at once when nothing is).
  void closeInputWhenWritten() { closeInputWhenWritten_ = true; }
  /// Forgets what is queued and not yet written.
  void dropQueuedInput();
  /// Closes standard input now; queued bytes are dropped.
  void closeInput();
  bool inputOpen() const { return input_.isValid(); }
  /// The child closed its end of standard input: no more can be written.
  bool inputRefused() const { return inputRefused_; }

  std::string& output() { return output_.buffer; }
  std::string& error() { return error_.buffer; }
  const std::string& error() const { return error_.buffer; }
  bool outputEnded() const { return !output_.pipe.isValid(); }
  bool outputsEnded() const { return !output_.pipe.isValid() && !error_.pipe.isValid(); }
  /// Bytes read from standard output so far, kept or not.
  std::uint64_t outputBytesRead() const { return output_.bytesRead; }

  /// The child has ended (it may still be waiting to be reaped). Looks without waiting.
  bool hasExited();
  /// The end that a pump has already seen, without looking again.
  bool exitNoticed() const { return exited_ || termination_.has_value(); }
  /// Waits for the child to end and collects its status; later calls return the same.
  ChildTermination reap();
  /// SIGTERM to the child's group, the grace while output is still read, SIGKILL to the group,
  /// reap. A child that was reaped already is left alone.
  ChildTermination terminate();

  pid_t pid() const { return pid_; }

 private:
  struct OutputStream {
    FileDescriptor pipe;
    Stream plan;
    std::string buffer;
    std::uint64_t bytesRead = 0;
  };

  void start(const ChildCommand& command, const Plan& plan);
  pid_t spawnGuarded(const ChildCommand& command, const std::optional<Pipe>& input, const std::optional<Pipe>& output,
                     const std::optional<Pipe>& error);
  void writeQueuedInput();
  void readFrom(OutputStream& stream);
  void keep(OutputStream& stream, std::string_view bytes);
  void endAtOnce();
  void signalGroup(int signal) const;

  pid_t pid_ = -1;
  FileDescriptor pidDescriptor_;
  FileDescriptor lifeline_;  ///< Held while this process lives, for a guarded child.
  FileDescriptor input_;
  OutputStream output_;
  OutputStream error_;
  WakeEvent wake_;
  double terminationGraceSeconds_ = kDefaultTerminationGraceSeconds;

  std::string pendingInput_;
  std::size_t inputOffset_ = 0;
  bool closeInputWhenWritten_ = false;
  bool inputRefused_ = false;
  bool limitPassed_ = false;
  bool stopping_ = false;
  bool exited_ = false;
  std::optional<ChildTermination> termination_;
};

}  // namespace tessaryn
