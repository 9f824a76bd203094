#include "tessaryn/foundation/os/process_ending_watch.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "tessaryn/foundation/core/on_failure.hpp"
#include "tessaryn/foundation/os/process_pipe.hpp"

namespace tessaryn {
namespace {

// The write end of the self-pipe while a watch holds SIGTERM; -1 otherwise.
std::atomic<int> terminationPipe{-1};
struct sigaction previousTerminationAction{};

extern "C" void noteTerminationSignal(int) {
  const int savedError = errno;
  const int descriptor = terminationPipe.load();
  const char byte = 1;
  // A full pipe already holds a report; a failed write loses nothing.
  if (descriptor >= 0) {
    const ssize_t written = ::write(descriptor, &byte, 1);
    static_cast<void>(written);
  }
  errno = savedError;
}

}  // namespace

ProcessEndingWatch::ProcessEndingWatch(MainLoop& loop, const ProcessEndingSources& sources, Handler onEnding)
    : loop_(loop), onEnding_(std::move(onEnding)) {
  // A constructor that throws runs no destructor: what it set up is released here.
  const OnFailure releaseWatches([this] { release(); });
  if (sources.terminationSignal) watchTerminationSignal();
  if (sources.parentExit) watchParent(sources.parent);
}

ProcessEndingWatch::~ProcessEndingWatch() { release(); }

void ProcessEndingWatch::release() {
  if (signalWatch_) {
    loop_.unwatch(*signalWatch_);
    signalWatch_.reset();
  }
  if (parentWatch_) {
    loop_.unwatch(*parentWatch_);
    parentWatch_.reset();
  }
  if (std::exchange(handlerInstalled_, false)) {
    sigaction(SIGTERM, &previousTerminationAction, nullptr);
    terminationPipe.store(-1);
  }
}

void ProcessEndingWatch::watchTerminationSignal() {
  Pipe pipe = openPipe();
  setNonBlocking(pipe.readEnd.get());
  setNonBlocking(pipe.writeEnd.get());
  int none = -1;
  if (!terminationPipe.compare_exchange_strong(none, pipe.writeEnd.get())) {
    throw std::logic_error("SIGTERM is already watched.");
  }
  struct sigaction action{};
  action.sa_handler = noteTerminationSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGTERM, &action, &previousTerminationAction) < 0) {
    terminationPipe.store(-1);
    throw std::system_error(errno, std::generic_category(), "Could not watch SIGTERM");
  }
  handlerInstalled_ = true;
  signalReadEnd_ = std::move(pipe.readEnd);
  signalWriteEnd_ = std::move(pipe.writeEnd);
  signalWatch_ = loop_.watchReadable(signalReadEnd_.get(), [this] { reportTerminationSignals(); });
}

void ProcessEndingWatch::watchParent(std::optional<pid_t> parent) {
  const pid_t watched = parent.value_or(::getppid());
  // Below 2 the parent is gone and this process was handed to init.
  bool gone = watched < 2;
  if (!gone) {
    try {
      parentDescriptor_ = openPidDescriptor(watched);
    } catch (const std::system_error& error) {
      if (error.code().value() != ESRCH) throw;
      gone = true;
    }
  }
  if (!gone && !parent) gone = ::getppid() != watched;
  if (!gone) gone = waitReadable(parentDescriptor_.get(), Deadline::after(0));
  if (gone) {
    parentDescriptor_.reset();
    loop_.post([handler = onEnding_] { handler(ProcessEnding::parentAlreadyGone); });
    return;
  }
  parentWatch_ = loop_.watchReadable(parentDescriptor_.get(), [this] { reportParentExit(); });
}

void ProcessEndingWatch::reportTerminationSignals() {
  char bytes[64];
  ssize_t count = 0;
  while ((count = ::read(signalReadEnd_.get(), bytes, sizeof bytes)) > 0) {
    for (ssize_t index = 0; index < count; ++index) onEnding_(ProcessEnding::terminationSignal);
  }
}

void ProcessEndingWatch::reportParentExit() {
  // A parent ends once; the descriptor stays readable, so it is watched no longer.
  if (parentWatch_) {
    loop_.unwatch(*parentWatch_);
    parentWatch_.reset();
  }
  onEnding_(ProcessEnding::parentExited);
}

}  // namespace tessaryn
