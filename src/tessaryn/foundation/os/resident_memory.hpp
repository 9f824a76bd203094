#pragma once

#include <cstdint>
#include <optional>

namespace tessaryn {

/// The memory of this process that is resident in RAM, in bytes, as the kernel counts it in
/// /proc/self/statm. Nothing when it cannot be read. Cheap enough to sample between the steps of
/// a walk.
std::optional<std::int64_t> residentMemoryBytes();

/// Gives back to the system the free pages that the allocator keeps after large allocations were
/// freed, so that the resident memory falls again after a large piece of work.
void releaseFreeMemory();

}  // namespace tessaryn
