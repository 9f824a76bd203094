#pragma once

#include <cstdint>
#include <optional>

#include "tessaryn/activity/policy/storage_policy.hpp"

namespace tessaryn {

/// Cadence rules of background work, without state.
namespace ActivityBackgroundScheduling {

/// Seconds to wait before background work runs: the coalescing seconds, raised to 30 from the
/// slowdown backlog and to 60 from the pause backlog. Every input yields a value.
std::optional<double> coalescingDelay(std::int64_t backlog, const ActivityStoragePolicy& policy);

}  // namespace ActivityBackgroundScheduling
}  // namespace tessaryn
