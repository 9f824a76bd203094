#include "tessaryn/foundation/os/process_pipe.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

namespace tessaryn {
namespace {

sigset_t brokenPipeSignal() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGPIPE);
  return signals;
}

bool brokenPipeIsPending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

// Blocks SIGPIPE in this thread while it lives, and removes a SIGPIPE raised meanwhile that was
// not already pending before.
class BrokenPipeSignalHeld {
 public:
  BrokenPipeSignalHeld() : signals_(brokenPipeSignal()), pendingBefore_(brokenPipeIsPending()) {
    pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
  }
  ~BrokenPipeSignalHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  BrokenPipeSignalHeld(const BrokenPipeSignalHeld&) = delete;
  BrokenPipeSignalHeld& operator=(const BrokenPipeSignalHeld&) = delete;

  void discardRaisedSignal() {
    if (pendingBefore_) return;
    const timespec noWait{0, 0};
    while (sigtimedwait(&signals_, nullptr, &noWait) < 0 && errno == EINTR) {
    }
  }

 private:
  sigset_t signals_;
  sigset_t previous_;
  bool pendingBefore_;
};

}  // namespace

Pipe openPipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) < 0) throw std::system_error(errno, std::generic_category(), "Could not open a pipe");
  return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

PipeWrite writeToPipe(int descriptor, std::string_view bytes) {
  if (bytes.empty()) return {};
  BrokenPipeSignalHeld held;
  for (;;) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written >= 0) return {static_cast<std::size_t>(written), false};
    const int error = errno;
    if (error == EINTR) continue;
    if (error == EAGAIN) return {};
    if (error == EPIPE) {
      held.discardRaisedSignal();
      return {0, true};
    }
    throw std::system_error(error, std::generic_category(), "Could not write to a pipe");
  }
}

}  // namespace tessaryn
