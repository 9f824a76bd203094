#pragma once

#include <cstddef>
#include <string_view>

#include "tessaryn/foundation/os/process_descriptor.hpp"

namespace tessaryn {

/// The two ends of a pipe, both close-on-exec and blocking.
struct Pipe {
  FileDescriptor readEnd;
  FileDescriptor writeEnd;
};

/// Throws std::system_error.
Pipe openPipe();

/// What one write to a pipe did.
struct PipeWrite {
  std::size_t written = 0;  ///< Bytes taken; 0 when a non-blocking pipe is full.
  bool readerGone = false;  ///< Every read end is closed: nothing more can be written.
};

/// Writes what the pipe takes at once without ever raising SIGPIPE.
///
/// SIGPIPE is blocked in the calling thread for the length of the write, and a SIGPIPE that this
/// write caused is taken off the thread's pending set before the mask is restored. So a reader
/// that went away is an ordinary result (`readerGone`), whatever the process does with SIGPIPE
/// elsewhere, and nothing has to be set up at start. Other errors throw std::system_error.
PipeWrite writeToPipe(int descriptor, std::string_view bytes);

}  // namespace tessaryn
