#include "tessaryn/foundation/os/process_descriptor.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tessaryn {

UniqueDescriptor& UniqueDescriptor::operator=(UniqueDescriptor&& other) noexcept {
  if (this != &other) reset(other.release());
  return *this;
}

int UniqueDescriptor::release() {
  const int descriptor = descriptor_;
  descriptor_ = -1;
  return descriptor;
}

void UniqueDescriptor::reset(int descriptor) {
  // Linux frees the number even when close reports an error, so it is never retried.
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = descriptor;
}

void setNonBlocking(int descriptor, bool nonBlocking) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0) throw std::system_error(errno, std::generic_category(), "Could not read descriptor flags");
  const int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (wanted != flags && ::fcntl(descriptor, F_SETFL, wanted) < 0) {
    throw std::system_error(errno, std::generic_category(), "Could not set descriptor flags");
  }
}

UniqueDescriptor openPidDescriptor(pid_t pid) {
  // Process descriptors are close-on-exec from birth.
  const long descriptor = ::syscall(SYS_pidfd_open, pid, 0);
  if (descriptor < 0) throw std::system_error(errno, std::generic_category(), "Could not watch a process");
  return UniqueDescriptor(static_cast<int>(descriptor));
}

bool waitReadable(int descriptor, const Deadline& deadline) {
  pollfd entry{descriptor, POLLIN, 0};
  for (;;) {
    const int ready = ::poll(&entry, 1, deadline.pollTimeoutMilliseconds());
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "Could not wait on a descriptor");
  }
}

}  // namespace tessaryn
