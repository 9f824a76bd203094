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

/// The most memory this process has held resident at any moment since it started, or since
/// `restartResidentPeak` last succeeded: the kernel's high-water mark ("VmHWM" of
/// /proc/self/status), in bytes. Unlike samples of `residentMemoryBytes`, it holds what was taken
/// and given back between two samples. After a restart it is asked of getrusage where that is the
/// same figure, about twenty times more cheaply. A thread asks the kernel at most once a
/// millisecond, and at once after a restart; in between it is given its last figure. Nothing when
/// it cannot be read.
std::optional<std::int64_t> residentPeakBytes();

/// Starts the high-water mark of `residentPeakBytes` afresh at the memory resident now
/// (/proc/self/clear_refs); false when the kernel does not allow it.
bool restartResidentPeak();

}  // namespace tessaryn
