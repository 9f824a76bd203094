#pragma once

#include <sys/types.h>

#include "tessaryn/foundation/core/deadline.hpp"

namespace tessaryn {

/// A file descriptor that this object owns and closes. The code that opens one always asks for
/// close-on-exec, so that a child started elsewhere in the process never inherits it.
class UniqueDescriptor {
 public:
  UniqueDescriptor() = default;
  explicit UniqueDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~UniqueDescriptor() { reset(); }
  UniqueDescriptor(UniqueDescriptor&& other) noexcept : descriptor_(other.release()) {}
  UniqueDescriptor& operator=(UniqueDescriptor&& other) noexcept;
  UniqueDescriptor(const UniqueDescriptor&) = delete;
  UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;

  /// The descriptor, or -1 when none is held.
  int get() const { return descriptor_; }
  bool isOpen() const { return descriptor_ >= 0; }
  explicit operator bool() const { return isOpen(); }

  /// Gives up ownership without closing.
  int release();
  /// Closes what is held (a close error is ignored: the descriptor is gone either way) and holds
  /// `descriptor` instead.
  void reset(int descriptor = -1);

 private:
  int descriptor_ = -1;
};

/// Sets or clears O_NONBLOCK on an open descriptor.
void setNonBlocking(int descriptor, bool nonBlocking = true);

/// A descriptor that refers to the process `pid` and becomes readable when it ends. It names that
/// one process for its whole life, so it never reaches another process that reuses the number.
/// Throws std::system_error; ESRCH means the process is already gone.
UniqueDescriptor openPidDescriptor(pid_t pid);

/// Waits until `descriptor` is readable (or at its end) or the deadline passes; interrupted waits
/// are resumed. True when it is readable.
bool waitReadable(int descriptor, const Deadline& deadline);

}  // namespace tessaryn
