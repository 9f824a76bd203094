#pragma once

#include <sys/types.h>

#include <string>

namespace tessaryn::testing {

/// Whether memory comes from the system's allocator. Under AddressSanitizer it goes to the
/// sanitizer's own, whose shadow and quarantine (which keeps what was freed) are no measure of
/// what a process holds.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool systemAllocator = false;
#else
inline constexpr bool systemAllocator = true;
#endif

/// A figure of /proc/PID/status in MiB: "VmRSS" now, "VmHWM" at its peak; 0 when it cannot be read.
double statusMiB(pid_t pid, const std::string& key);

/// The memory resident in process `pid` now, in MiB.
inline double residentMiB(pid_t pid) { return statusMiB(pid, "VmRSS"); }

}  // namespace tessaryn::testing
