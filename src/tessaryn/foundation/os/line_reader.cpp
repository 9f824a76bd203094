#include "tessaryn/foundation/os/line_reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn {
namespace {

std::size_t clampedLimit(std::int64_t maximumBytes) {
  return static_cast<std::size_t>(std::clamp<std::int64_t>(maximumBytes, 1, ActivityLineReader::largestLimit));
}

[[noreturn]] void throwOverLimit() { throw TessarynError::configuration("Activity message exceeds its limit."); }

}  // namespace

ActivityLineReader::ActivityLineReader(int descriptor, std::int64_t maximumBytes)
    : descriptor_(descriptor), maximumBytes_(clampedLimit(maximumBytes)) {}

std::optional<std::string> ActivityLineReader::readLine() {
  for (;;) {
    if (const auto newline = findNewline()) return takeLine(*newline);
    if (buffer_.size() > maximumBytes_) throwOverLimit();
    if (!readMore()) break;
  }
  if (buffer_.empty()) return std::nullopt;
  throw TessarynError::configuration("Incomplete activity message.");
}

std::optional<std::size_t> ActivityLineReader::findNewline() {
  const auto found = std::string_view(buffer_).find('\n', searched_);
  if (found == std::string_view::npos) {
    searched_ = buffer_.size();
    return std::nullopt;
  }
  return found;
}

std::string ActivityLineReader::takeLine(std::size_t newline) {
  if (newline > maximumBytes_) throwOverLimit();
  std::string line;
  const std::size_t restStart = newline + 1;
  if (newline >= buffer_.size() - restStart) {
    // A line longer than what follows it leaves the buffer whole, and only the rest is copied.
    std::string rest = buffer_.substr(restStart);
    buffer_.resize(newline);
    line = std::exchange(buffer_, std::move(rest));
  } else {
    line = buffer_.substr(0, newline);
    buffer_.erase(0, restStart);
  }
  // What follows the newline has not been searched yet.
  searched_ = 0;
  return line;
}

// Appends what one read(2) gives; false at the end of input.
bool ActivityLineReader::readMore() {
  const std::size_t filled = buffer_.size();
  buffer_.resize(filled + readSize);
  for (;;) {
    const ssize_t count = ::read(descriptor_, buffer_.data() + filled, readSize);
    if (count >= 0) {
      buffer_.resize(filled + static_cast<std::size_t>(count));
      return count > 0;
    }
    if (errno != EINTR) {
      buffer_.resize(filled);
      throw TessarynError::configuration("Activity connection could not be read.");
    }
  }
}

}  // namespace tessaryn
