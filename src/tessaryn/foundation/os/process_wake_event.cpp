#include "tessaryn/foundation/os/process_wake_event.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace tessaryn {

WakeEvent::WakeEvent() : descriptor_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (!descriptor_) throw std::system_error(errno, std::generic_category(), "Could not create a wake-up event");
}

void WakeEvent::signal() const {
  const std::uint64_t one = 1;
  // A full counter (EAGAIN) is already readable, which is all a signal has to achieve.
  while (::write(descriptor_.get(), &one, sizeof one) < 0 && errno == EINTR) {
  }
}

bool WakeEvent::clear() const {
  std::uint64_t count = 0;
  for (;;) {
    if (::read(descriptor_.get(), &count, sizeof count) == sizeof count) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace tessaryn
