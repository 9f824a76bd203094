#pragma once

#include <pthread.h>
#include <signal.h>

namespace tessaryn::testing {

/// For the life of the object, `signal` runs a handler installed without SA_RESTART, so that a
/// blocking call it interrupts fails with EINTR instead of resuming. The deliveries are counted.
/// One object at a time.
class InterruptingSignal {
 public:
  explicit InterruptingSignal(int signal = SIGUSR1);
  ~InterruptingSignal();
  InterruptingSignal(const InterruptingSignal&) = delete;
  InterruptingSignal& operator=(const InterruptingSignal&) = delete;

  /// Sends the signal to one thread of this process.
  void sendTo(pthread_t thread) const;
  /// How often the handler has run.
  int deliveries() const;

 private:
  int signal_;
  struct sigaction previous_{};
};

}  // namespace tessaryn::testing
