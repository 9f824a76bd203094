#pragma once

#include <functional>
#include <stop_token>

#include "tessaryn/foundation/core/deadline.hpp"

namespace tessaryn::desktop {

/// A bound on every call to a desktop beside each call's own time limit: no call waits past
/// `deadline`, and a call in flight gives up as soon as `stop` is requested. A read of a window sets
/// one for its whole budget, so that a hung application cannot hold the read, nor a "stop", longer.
struct CallLimit {
  Deadline deadline = Deadline::never();
  std::stop_token stop;
  /// Whether the process's memory has grown by no more than the caller allows, asked as the answers
  /// of many calls come in, so that answers that take more stop the wait for the rest. Without one,
  /// answers may take any memory.
  std::function<bool()> isWithinMemory{};
};

}  // namespace tessaryn::desktop
