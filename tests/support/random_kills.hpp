#pragma once

#include <chrono>
#include <functional>

#include "support/seeded_random.hpp"

namespace tessaryn::testing {

/// Runs `operation` in a child process and SIGKILLs it `delay` after it started, unless it ended
/// first; true when the kill ended it.
bool killedAfter(std::chrono::microseconds delay, const std::function<void()>& operation);

/// Kills runs of an operation at random moments of their length, which it learns as it goes.
struct RandomKills {
  SeededRandom random{0x5EED};
  /// About how long one run takes: a run that ended before its kill narrows it, a killed one widens it.
  std::chrono::microseconds window{50'000};

  /// Kills `operation` at a random moment of its run; true when the kill ended it.
  bool killAtRandom(const std::function<void()>& operation);
};

}  // namespace tessaryn::testing
