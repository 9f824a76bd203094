#pragma once

#include "tessaryn/foundation/os/process_descriptor.hpp"

namespace tessaryn {

/// A descriptor that any thread can make readable, to wake a thread that waits in `poll`: the
/// cancellation of a child's run and the main loop's posted work both reach their poll this way.
class WakeEvent {
 public:
  /// Throws std::system_error.
  WakeEvent();

  /// Makes the descriptor readable. Safe from any thread and from a stop callback; never blocks.
  void signal() const;
  /// Makes it unreadable again; true when it had been signalled.
  bool clear() const;

  int descriptor() const { return descriptor_.get(); }

 private:
  FileDescriptor descriptor_;
};

}  // namespace tessaryn
