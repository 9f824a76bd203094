#pragma once

#include <sys/types.h>

#include <set>

namespace tessaryn {

/// Keeps what a child starts from outliving it.
///
/// While a reaper lives this process is a child subreaper (PR_SET_CHILD_SUBREAPER): a descendant
/// whose parent ends becomes a child of this process rather than of the system, so none escapes by
/// starting a session of its own or by ignoring SIGTERM. `endDescendants` sends SIGKILL to every
/// child that this process gained since the reaper was made and reaps it, then does the same for
/// the children that those leave behind, until none is left; the children it had before are left
/// alone. The destructor ends what is left the same way, then clears the flag unless it was set
/// before.
///
/// Only a process that runs one child at a time can use it: a child that another thread starts
/// meanwhile is taken for a descendant. The guarded child itself must be reaped by its runner
/// first, as `runChildProcess` does before it returns.
class DescendantReaper {
 public:
  /// Throws std::system_error when the flag cannot be set or the children cannot be listed.
  DescendantReaper();
  ~DescendantReaper();
  DescendantReaper(const DescendantReaper&) = delete;
  DescendantReaper& operator=(const DescendantReaper&) = delete;

  /// Throws std::system_error when the children cannot be listed.
  void endDescendants() const;

 private:
  void restoreFlag() const noexcept;

  std::set<pid_t> earlierChildren_;
  bool wasSubreaper_ = false;
};

/// The processes whose parent is this process, zombies included. Throws std::system_error when
/// the process table cannot be read.
std::set<pid_t> childrenOfThisProcess();

}  // namespace tessaryn
