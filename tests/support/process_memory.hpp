#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>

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

/// The processor time, user and system, that process `pid` has used so far, in seconds; nothing
/// when it cannot be read.
std::optional<double> processorSeconds(pid_t pid);
/// How many descriptors process `pid` holds open now; nothing when they cannot be listed.
std::optional<std::size_t> openDescriptors(pid_t pid);

/// The highest the memory of a process goes while the object lives, looked at every few
/// milliseconds: the recorder restarts its own peak ("VmHWM") at every read.
class ResidentWatch {
 public:
  explicit ResidentWatch(pid_t pid);
  ResidentWatch(const ResidentWatch&) = delete;
  ResidentWatch& operator=(const ResidentWatch&) = delete;
  ~ResidentWatch() { stopped(); }
  /// Stops looking; answers the highest seen, in MiB.
  double stopped();

 private:
  std::atomic<bool> stop_{false};
  std::atomic<double> highest_{0};
  std::thread thread_;
};

}  // namespace tessaryn::testing
