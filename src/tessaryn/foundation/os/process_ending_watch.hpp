#pragma once

#include <sys/types.h>
#include <cstdint>

#include <functional>
#include <optional>

#include "tessaryn/foundation/os/main_loop.hpp"
#include "tessaryn/foundation/os/process_descriptor.hpp"

namespace tessaryn {

/// Why this process is asked to end.
enum class ProcessEnding : std::uint8_t {
  terminationSignal,  ///< SIGTERM arrived.
  parentExited,       ///< The parent ended while it was watched.
  parentAlreadyGone,  ///< The parent had ended before the watch began.
};

/// What a watch looks at.
struct ProcessEndingSources {
  /// SIGTERM no longer ends the process by itself; each one is reported instead.
  bool terminationSignal = true;
  bool parentExit = true;
  /// The process taken for the parent; by default this process's own parent. A parent given here
  /// is watched as it is; the default one is also checked against `getppid` once the watch holds
  /// it, since the parent may have gone, and its number been reused, just before.
  std::optional<pid_t> parent;
};

/// Watches for SIGTERM and the exit of the parent, and reports each on the main loop's thread.
///
/// SIGTERM goes through a self-pipe: a handler that writes one byte. Unlike a signalfd it needs no
/// signal blocked in every thread, so it holds whatever threads exist already, and children start
/// with default signals either way. The parent is watched through a process descriptor, which
/// sees the exit of any process, not only of a thread that created us (as PR_SET_PDEATHSIG does).
///
/// At most one watch of SIGTERM exists at a time. Destroying the watch restores the SIGTERM action
/// it found. The loop must outlive the watch.
class ProcessEndingWatch {
 public:
  using Handler = std::function<void(ProcessEnding)>;

  /// Throws std::system_error, or std::logic_error for a second watch of SIGTERM.
  ProcessEndingWatch(MainLoop& loop, const ProcessEndingSources& sources, Handler onEnding);
  ~ProcessEndingWatch();
  ProcessEndingWatch(const ProcessEndingWatch&) = delete;
  ProcessEndingWatch& operator=(const ProcessEndingWatch&) = delete;

 private:
  void watchTerminationSignal();
  void watchParent(std::optional<pid_t> parent);
  void reportTerminationSignals();
  void reportParentExit();
  void release();

  MainLoop& loop_;
  Handler onEnding_;
  FileDescriptor signalReadEnd_;
  FileDescriptor signalWriteEnd_;
  FileDescriptor parentDescriptor_;
  std::optional<MainLoop::WatchID> signalWatch_;
  std::optional<MainLoop::WatchID> parentWatch_;
  bool handlerInstalled_ = false;
};

}  // namespace tessaryn
