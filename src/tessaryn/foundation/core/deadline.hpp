#pragma once

#include <chrono>

namespace tessaryn {

/// A point on the monotonic clock after which work gives up. Wall-clock changes never move it.
class Deadline {
 public:
  using Clock = std::chrono::steady_clock;

  /// `seconds` from now. A negative, zero or NaN interval has already passed; one longer than
  /// `longestInterval`, infinity included, never passes.
  static Deadline after(double seconds);
  /// A century: beyond it a deadline is the same as none, and adding more to the clock would overflow.
  static constexpr double longestInterval = 100 * 365.25 * 86400;
  /// A deadline that never passes.
  static Deadline never() { return Deadline(Clock::time_point::max()); }

  bool hasPassed() const { return Clock::now() >= at_; }
  /// Seconds left, never negative.
  double remainingSeconds() const {
    if (at_ == Clock::time_point::max()) return std::chrono::duration<double>::max().count();
    const auto left = std::chrono::duration<double>(at_ - Clock::now()).count();
    return left > 0 ? left : 0;
  }
  /// Milliseconds left for a `poll` timeout: -1 for never, 0 once passed, otherwise rounded up.
  int pollTimeoutMilliseconds() const;
  Clock::time_point timePoint() const { return at_; }

 private:
  explicit Deadline(Clock::time_point at) : at_(at) {}

  Clock::time_point at_;
};

/// The deadline that passes first.
inline Deadline earlierOf(Deadline first, Deadline second) {
  return first.timePoint() <= second.timePoint() ? first : second;
}

/// Seconds on the monotonic clock since an arbitrary start; the difference of two readings is an
/// elapsed time.
inline double monotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace tessaryn
