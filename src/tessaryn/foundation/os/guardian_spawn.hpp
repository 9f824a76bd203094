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
  pid_t pid = -1;  ///< The outer guardian: the process to watch, signal and reap.
  /// The write end of the lifeline. It closes when this process ends by any road, SIGKILL
  /// included; the guardians then end everything below them.
  FileDescriptor lifeline;
};

/// Starts `command` under two guardians: processes of our own, forked from this one, that run
/// nothing but the child and keep what it starts from outliving this process, whatever the child
/// does to them. The child runs as the same user and can signal any process it can name, so
/// neither guardian relies on being left alone:
///
/// - The outer guardian, whose process this returns, is the parent of the inner one; the inner
///   guardian is the child's parent. Both are child subreapers, in a process group of their own
///   (the outer's number) with default dispositions but SIGHUP ignored, and the outer one ignores
///   SIGTERM. The child is started in a process group of its own, so nothing it sends to its
///   group reaches them, with the given streams, the working folder, no other descriptor, default
///   signal state and SIGKILL as its parent-death signal. A SIGTERM to the guardians' group is
///   passed on by the inner guardian to the child's group.
/// - When the child ends, the inner guardian kills and reaps every descendant left and ends as
///   the child did, with its exit status or by its signal, and so does the outer one after it.
/// - When the lifeline closes, the outer guardian kills the inner one, and with it the child, and
///   kills and reaps everything left below, then ends by SIGKILL as the child did. The closing
///   itself continues both guardians, so that one the child stopped still acts though no process
///   is left to wake it. A run ends a guarded child that way, by closing the lifeline.
/// - Should the child kill the inner guardian, it dies with it, and what it left behind falls to
///   the outer guardian, which ends it all. Should the outer guardian be killed, the inner one
///   ends everything below it.
///
/// Throws std::system_error when a guardian or the child cannot be started (a missing program,
/// a working folder that cannot be entered); nothing is left running then.
GuardedChild spawnUnderGuardian(const ChildCommand& command, const ChildStreams& streams);

}  // namespace tessaryn
