#pragma once

#include "tessaryn/foundation/core/date.hpp"

namespace tessaryn {

/// The source of the current date. Code that reads the time takes a `Clock` so that tests can fix it.
class Clock {
 public:
  virtual ~Clock() = default;
  /// The current date, rounded to the millisecond so that it survives a round trip through text.
  virtual Date now() const = 0;
};

/// The system's real-time clock.
const Clock& systemClock();

/// A clock that always answers the date it was given; tests move it by hand.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(Date date) : date_(date) {}
  Date now() const override { return date_; }
  void set(Date date) { date_ = date; }
  void advance(double seconds) { date_ = date_ + seconds; }

 private:
  Date date_;
};

}  // namespace tessaryn
