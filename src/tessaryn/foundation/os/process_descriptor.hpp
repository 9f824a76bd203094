#pragma once

#include <sys/types.h>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"

namespace tessaryn {

/// Sets or clears O_NONBLOCK on an open descriptor.
void setNonBlocking(int descriptor, bool nonBlocking = true);

/// A descriptor that refers to the process `pid` and becomes readable when it ends. It names that
/// one process for its whole life, so it never reaches another process that reuses the number.
/// Throws std::system_error; ESRCH means the process is already gone.
FileDescriptor openPidDescriptor(pid_t pid);

/// Waits until `descriptor` is readable (or at its end) or the deadline passes; interrupted waits
/// are resumed. True when it is readable.
bool waitReadable(int descriptor, const Deadline& deadline);

}  // namespace tessaryn
