#include "tessaryn/foundation/os/stream_write.hpp"

#include <poll.h>

#include <cerrno>
#include <system_error>

#include "tessaryn/foundation/os/process_pipe.hpp"

namespace tessaryn {
namespace {

void waitUntilWritable(int descriptor) {
  pollfd watched{.fd = descriptor, .events = POLLOUT, .revents = 0};
  while (::poll(&watched, 1, -1) < 0) {
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "Could not wait for a stream");
  }
}

}  // namespace

void writeWholeStream(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    // The pipe writer works for any descriptor and keeps SIGPIPE out of it.
    const PipeWrite write = writeToPipe(descriptor, bytes);
    if (write.readerGone) throw std::system_error(EPIPE, std::generic_category(), "The stream's reader is gone");
    if (write.written == 0) {
      waitUntilWritable(descriptor);
      continue;
    }
    bytes.remove_prefix(write.written);
  }
}

}  // namespace tessaryn
