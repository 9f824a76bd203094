#pragma once

#include <sys/types.h>

#include "tessaryn/foundation/os/child_process.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"

namespace tessaryn {

/// The descriptors that become a child's standard input, output and error.
struct ChildStreams {
  int input = -1;
  int output = -1;
  int error = -1;
};

/// A started guardian and our end of its lifeline.
struct GuardedChild {
  pid_t pid = -1;  ///< The guardian: the process to watch, signal and reap.
  /// The write end of the lifeline. It closes when this process ends by any road, SIGKILL
  /// included; the guardian then ends everything below it.
  FileDescriptor lifeline;
};

/// Starts `command` under a guardian: a process of our own, forked from this one, that runs
/// nothing but the child and keeps what it starts from outliving this process.
///
/// The guardian is a child subreaper in a process group of its own, with default signal
/// dispositions (SIGTERM ignored: it reaches the child through the group) and an empty mask. It
/// starts the child in its group with the given streams, the working folder, no other descriptor
/// and SIGKILL as its parent-death signal, then waits. When the child ends, the guardian kills and
/// reaps every descendant left and ends as the child did: with its exit status, or by its signal.
/// When the lifeline closes first, it kills and reaps the child and every descendant, and ends by
/// SIGKILL as the child did. A run ends a guarded child that way, by closing the lifeline.
///
/// Throws std::system_error when the guardian or the child cannot be started (a missing program,
/// a working folder that cannot be entered); nothing is left running then.
GuardedChild spawnUnderGuardian(const ChildCommand& command, const ChildStreams& streams);

}  // namespace tessaryn
