#include "tessaryn/foundation/os/process_descriptor.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tessaryn {

void setNonBlocking(int descriptor, bool nonBlocking) {
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags < 0) throw std::system_error(errno, std::generic_category(), "Could not read descriptor flags");
  const int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  if (wanted != flags && ::fcntl(descriptor, F_SETFL, wanted) < 0) {
    throw std::system_error(errno, std::generic_category(), "Could not set descriptor flags");
  }
}

FileDescriptor openPidDescriptor(pid_t pid) {
  // Process descriptors are close-on-exec from birth.
  const long descriptor = ::syscall(SYS_pidfd_open, pid, 0);
  if (descriptor < 0) throw std::system_error(errno, std::generic_category(), "Could not watch a process");
  return FileDescriptor(static_cast<int>(descriptor));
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
