#pragma once

#include <sys/types.h>
#include <cstdint>

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/os/child_process.hpp"

namespace tessaryn {

class ChildProcessEngine;

/// A failure of one exchange with a long-lived child.
class ChildProcessError : public std::runtime_error {
 public:
  enum class Kind : std::uint8_t {
    lineTooLong,  ///< A line passed the limit; it was skipped up to its newline.
    inputClosed,  ///< The child no longer reads its input, or the input was closed.
    deadline,     ///< The deadline passed during the read or write.
  };

  explicit ChildProcessError(Kind kind);
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

/// How a long-lived child is fed and read.
struct ChildSessionOptions {
  /// The longest line read from standard output, newline excluded. A longer one is skipped read by
  /// read, never held whole.
  std::size_t lineLimit = kDefaultChildOutputLimit;
  /// Standard error: by default the null device. When kept, bytes past the limit are dropped; a
  /// talkative error stream never stops the exchange.
  OutputCapture error{.keep = false};
  double terminationGraceSeconds = kDefaultTerminationGraceSeconds;
};

/// A child spoken to line by line over its standard input and output: started once, then written
/// to and read from, then stopped. It is the same runner as `runChildProcess` (same start, same
/// `poll` loop, same stop), so everything said there about the child's state holds here.
///
/// Every read and write takes a deadline and a stop token, so a silent or stuck child never blocks
/// its caller past the deadline; a caller that bounds the whole life of the child passes the same
/// deadline to every call. While a write waits, output keeps being read (up to the line limit), so
/// a child that answers before it has read everything cannot deadlock the exchange.
///
/// Used by one thread at a time. Destroying a session stops its child.
class ChildProcessSession {
 public:
  /// Starts the child. Throws as `runChildProcess` does for a start.
  explicit ChildProcessSession(const ChildCommand& command, const ChildSessionOptions& options = {});
  ~ChildProcessSession();
  ChildProcessSession(ChildProcessSession&&) noexcept;
  ChildProcessSession& operator=(ChildProcessSession&&) noexcept;

  /// Writes all of `bytes`. Throws ChildProcessError (`inputClosed`, `deadline`) or Cancelled; after
  /// a throw, what was not written is dropped, so the stream may end inside a line.
  void write(std::string_view bytes, const Deadline& deadline, const std::stop_token& stop = {});
  /// Writes `line` and a newline.
  void writeLine(std::string_view line, const Deadline& deadline, const std::stop_token& stop = {});

  /// The next line of standard output without its newline, or nothing once the output has ended. A
  /// last piece without a newline is not a line and is not returned. Throws ChildProcessError
  /// (`lineTooLong`: the stream stays in step at the next line, or `outputEnded()` holds when the
  /// output ended inside the long line; `deadline`) or Cancelled.
  std::optional<std::string> readLine(const Deadline& deadline, const std::stop_token& stop = {});

  /// Sends end of input.
  void closeInput();
  /// Looks, without waiting, whether the child still runs.
  bool isRunning();
  /// The child closed its standard output (it exited, or was stopped).
  bool outputEnded() const;
  /// What the child wrote to standard error so far, when it is kept.
  const std::string& error() const;
  pid_t pid() const;

  /// Closes input, then SIGTERM to the child's group, the grace, SIGKILL, and reaps it. Calling it
  /// again, or after the child ended, returns how it ended.
  ChildTermination stop();

 private:
  std::unique_ptr<ChildProcessEngine> engine_;
  std::size_t lineLimit_;
  std::size_t scannedBytes_ = 0;
  bool skippingLongLine_ = false;
};

}  // namespace tessaryn
