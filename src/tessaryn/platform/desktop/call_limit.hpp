#pragma once

#include <stop_token>

#include "tessaryn/foundation/core/deadline.hpp"

namespace tessaryn::desktop {

/// A bound on every call to a desktop beside each call's own time limit: no call waits past
/// `deadline`, and a call in flight gives up as soon as `stop` is requested. A read of a window sets
/// one for its whole budget, so that a hung application cannot hold the read, nor a "stop", longer.
struct CallLimit {
  Deadline deadline = Deadline::never();
  std::stop_token stop;
};

}  // namespace tessaryn::desktop
