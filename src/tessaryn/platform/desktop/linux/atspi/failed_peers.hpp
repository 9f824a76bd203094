#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace tessaryn::desktop::atspi {

/// The applications whose connection of their own failed (it could not be reached, did not answer
/// in time, or led to another process), remembered for a while so that a read does not try each
/// again: an application may answer on the bus under a new name every few seconds. A failure is
/// remembered by the process that offered the connection and by the address it gave, so that
/// neither a new name of the same process nor another process giving the same address is tried
/// again. At most `maximumRemembered` failures are kept, the oldest forgotten first. Times are
/// seconds on the monotonic clock.
class FailedPeers {
 public:
  static constexpr double rememberedSeconds = 300;
  static constexpr std::size_t maximumRemembered = 64;

  void remember(std::uint32_t process, const std::string& address, double now);
  /// Whether a failure of this process, or of this address, is remembered at `now`.
  bool holds(std::uint32_t process, const std::string& address, double now) const;

 private:
  struct Failure {
    std::uint32_t process = 0;
    std::string address;
    double at = 0;
  };
  std::deque<Failure> failures_;  // Oldest first.
};

}  // namespace tessaryn::desktop::atspi
