#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tessaryn {

/// Cuts a stream, usually standard input, into lines of at most `maximumBytes` bytes each. Every
/// message that crosses the process boundary is one such line.
///
/// A line is returned as raw bytes without its newline; nothing is trimmed or decoded, so a carriage
/// return before the newline stays and an empty line is an empty string. At most 4096 bytes are read
/// per call and the buffer never grows much past the limit, so a peer that never sends a newline
/// costs bounded memory; each byte is searched for the newline once, however long the line.
///
/// Errors are `TessarynError` (configuration):
/// - "Activity message exceeds its limit." for a line, or buffered bytes without a newline, longer
///   than the limit (a line of exactly `maximumBytes` is accepted);
/// - "Activity connection could not be read." when read(2) fails other than by an interruption,
///   which is retried;
/// - "Incomplete activity message." for end of input after bytes without their newline.
/// After an error the buffer keeps its content.
///
/// One thread at a time uses a reader.
class ActivityLineReader {
 public:
  static constexpr std::int64_t largestLimit = 8388608;
  static constexpr std::size_t readSize = 4096;

  /// Reads from `descriptor`, which the reader does not own or close. The limit is clamped to
  /// 1 ... `largestLimit`.
  ActivityLineReader(int descriptor, std::int64_t maximumBytes);
  ActivityLineReader(const ActivityLineReader&) = delete;
  ActivityLineReader& operator=(const ActivityLineReader&) = delete;

  /// The next line, or nothing at a clean end of input (right after a newline, or of empty input).
  std::optional<std::string> readLine();

  std::size_t maximumBytes() const { return maximumBytes_; }

 private:
  std::optional<std::size_t> findNewline();
  std::string takeLine(std::size_t newline);
  bool readMore();

  int descriptor_;
  std::string buffer_;
  /// How many bytes at the front of the buffer are known to hold no newline, so that each read
  /// searches only what it added.
  std::size_t searched_ = 0;
  std::size_t maximumBytes_;
};

}  // namespace tessaryn
