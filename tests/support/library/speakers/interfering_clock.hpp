#pragma once

#include <functional>

#include "tessaryn/foundation/core/clock.hpp"

namespace tessaryn::testing {

/// A fixed clock that runs `onNow` whenever it is read. Operations read the time between loading a
/// transcript and writing it back, so a test can play another writer at exactly that moment; the
/// callback decides for itself when to act.
class InterferingClock final : public Clock {
 public:
  explicit InterferingClock(Date date) : date_(date) {}

  Date now() const override {
    if (onNow) onNow();
    return date_;
  }

  std::function<void()> onNow;

 private:
  Date date_;
};

}  // namespace tessaryn::testing
