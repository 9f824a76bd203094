#include "tessaryn/foundation/os/guardian_spawn.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

#include "tessaryn/foundation/os/process_environment.hpp"
#include "tessaryn/foundation/os/process_pipe.hpp"

namespace tessaryn {
namespace {

// The exit status of a guardian whose child could not be started, and of one whose child ended
// in a way that has no status to pass on.
constexpr int kStartFailedStatus = 127;
constexpr int kAbandonedStatus = 1;
// How many children one round of the ending kills; the rest wait for the next round.
constexpr std::size_t kChildrenPerRound = 256;
constexpr const char* kChildrenListPath = "/proc/thread-self/children";

// Everything the guardians and the child use is prepared before the fork: a process forked from
// one with several threads may only make system calls, so nothing after the fork allocates,
// locks or throws.
struct Launch {
  const char* executable = nullptr;
  char* const* arguments = nullptr;
  char* const* environment = nullptr;
  const char* workingFolder = nullptr;  ///< Null: the folder of this process.
  ChildStreams streams;
  int lifeline = -1;  ///< The read end.
  int report = -1;    ///< The write end; the errno of a failed start is written to it.
};

// --- The guardians and the child: system calls only. ---

[[noreturn]] void failStart(int report) noexcept {
  const int error = errno;
  // A report that cannot be written still leaves the exit status, which the start reads as a failure.
  const ssize_t written = ::write(report, &error, sizeof error);
  static_cast<void>(written);
  ::_exit(kStartFailedStatus);
}

void setDisposition(int signal, void (*handler)(int)) noexcept {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

void setEmptyMask() noexcept {
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Every signal a program can name back to its default; those the C library keeps for itself
// refuse the change, which is what they should do.
void resetDispositions() noexcept {
  for (int signal = 1; signal < NSIG; ++signal) setDisposition(signal, SIG_DFL);
}

bool joinStream(int from, int to) noexcept {
  // Duplicating onto itself would keep close-on-exec, and the stream would close at the start.
  if (from == to) return ::fcntl(to, F_SETFD, 0) == 0;
  return ::dup2(from, to) == to;
}

bool joinStreams(const ChildStreams& streams) noexcept {
  return joinStream(streams.input, STDIN_FILENO) && joinStream(streams.output, STDOUT_FILENO) &&
         joinStream(streams.error, STDERR_FILENO);
}

void closeRange(int first, int last) noexcept {
  if (first <= last) ::close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0);
}

// Closes every descriptor above the standard three but `kept` and `alsoKept`, whatever opened them.
void closeAllBut(int kept, int alsoKept) noexcept {
  const int low = std::min(kept, alsoKept);
  const int high = std::max(kept, alsoKept);
  closeRange(STDERR_FILENO + 1, low - 1);
  closeRange(low + 1, high - 1);
  ::close_range(static_cast<unsigned>(high) + 1, ~0U, 0);
}

[[noreturn]] void execChild(const Launch& launch, pid_t guardian) noexcept {
  // Should the inner guardian be killed, the child goes with it; one that lost it already goes now.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != guardian) ::_exit(kStartFailedStatus);
  // A group of its own, so that what the child sends to its group never reaches a guardian.
  ::setpgid(0, 0);
  resetDispositions();
  setEmptyMask();
  if (launch.workingFolder != nullptr && ::chdir(launch.workingFolder) != 0) failStart(launch.report);
  ::execve(launch.executable, launch.arguments, launch.environment);
  failStart(launch.report);
}

void reapChild(pid_t child, int* status) noexcept {
  while (::waitpid(child, status, 0) < 0 && errno == EINTR) {
  }
}

// Reads the process IDs of this guardian's children, at most `capacity` of them.
std::size_t readChildren(pid_t* children, std::size_t capacity) noexcept {
  const int list = ::open(kChildrenListPath, O_RDONLY | O_CLOEXEC);
  if (list < 0) return 0;
  std::size_t count = 0;
  pid_t number = 0;
  bool inNumber = false;
  std::array<char, 512> chunk{};
  for (;;) {
    const ssize_t read = ::read(list, chunk.data(), chunk.size());
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) break;
    for (ssize_t index = 0; index < read && count < capacity; ++index) {
      const char character = chunk[static_cast<std::size_t>(index)];
      if (character >= '0' && character <= '9') {
        number = number * 10 + (character - '0');
        inNumber = true;
      } else if (inNumber) {
        children[count++] = number;
        number = 0;
        inNumber = false;
      }
    }
  }
  if (inNumber && count < capacity) children[count++] = number;
  ::close(list);
  return count;
}

// Kills and reaps the children, round by round: what a killed child leaves behind becomes a child
// of this subreaper before the child can be reaped, so the next round finds it. None is left at
// the end.
void endDescendants() noexcept {
  std::array<pid_t, kChildrenPerRound> children{};
  for (;;) {
    const std::size_t count = readChildren(children.data(), children.size());
    if (count == 0) return;
    for (std::size_t index = 0; index < count; ++index) ::kill(children[index], SIGKILL);
    for (std::size_t index = 0; index < count; ++index) reapChild(children[index], nullptr);
  }
}

// Ends as the child ended, so that whoever reaps the guardian sees the child's own status.
[[noreturn]] void endAs(int status) noexcept {
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    setDisposition(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::kill(::getpid(), signal);
    ::_exit(128 + signal);
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : kAbandonedStatus);
}

// What a guardian waits on besides its child.
struct Watch {
  pid_t child = -1;
  /// Read ends whose closing ends the child and everything below it; -1 where there is none.
  std::array<int, 2> lifelines{-1, -1};
  /// A signal descriptor of SIGTERM, which is passed on to the child's group; -1: none.
  int terminations = -1;
};

void passOnTerminations(int terminations, pid_t child) noexcept {
  signalfd_siginfo received{};
  while (::read(terminations, &received, sizeof received) == sizeof received) {
  }
  // The child's group is its number, which stays reserved until the child is reaped.
  ::kill(-child, SIGTERM);
}

// The child ended: what it left goes too, and the guardian ends as it did.
[[noreturn]] void endAfterChild(pid_t child) noexcept {
  int status = 0;
  reapChild(child, &status);
  endDescendants();
  endAs(status);
}

[[noreturn]] void endChildNow(pid_t child) noexcept {
  ::kill(child, SIGKILL);
  endAfterChild(child);
}

[[noreturn]] void watch(const Watch& watched) noexcept {
  const int childWatch = static_cast<int>(::syscall(SYS_pidfd_open, watched.child, 0));
  std::array<pollfd, 4> entries{};
  nfds_t count = 0;
  // Without a descriptor of the child only the lifelines are watched; their end still ends everything.
  for (const int descriptor : {childWatch, watched.terminations, watched.lifelines[0], watched.lifelines[1]}) {
    if (descriptor >= 0) entries[count++] = {descriptor, POLLIN, 0};
  }
  for (;;) {
    const int ready = ::poll(entries.data(), count, -1);
    if (ready < 0 && errno == EINTR) continue;
    // A wait that failed cannot watch: nothing may run on unwatched.
    if (ready < 0) endChildNow(watched.child);
    // The child's end comes first, so that a lifeline closing meanwhile leaves its status alone.
    for (nfds_t index = 0; index < count; ++index) {
      const pollfd& entry = entries[index];
      if (entry.revents == 0) continue;
      if (entry.fd == childWatch) endAfterChild(watched.child);
      if (entry.fd != watched.terminations) endChildNow(watched.child);
      passOnTerminations(watched.terminations, watched.child);
    }
  }
}

// Makes the closing of the lifeline send SIGCONT to the guardians' group, so that a guardian that
// was stopped wakes to the very event it waits for, with no process left to wake it.
bool continueWhenClosed(int lifeline) noexcept {
  const f_owner_ex guardians{.type = F_OWNER_PGRP, .pid = ::getpgrp()};
  const int flags = ::fcntl(lifeline, F_GETFL);
  return flags >= 0 && ::fcntl(lifeline, F_SETOWN_EX, &guardians) == 0 && ::fcntl(lifeline, F_SETSIG, SIGCONT) == 0 &&
         ::fcntl(lifeline, F_SETFL, flags | O_ASYNC) == 0;
}

// The parent of the child. It passes a SIGTERM sent to the guardians' group on to the child's
// group, and ends everything below it when the lifeline closes or when the outer guardian is gone.
[[noreturn]] void runInnerGuardian(const Launch& launch, int outerLine) noexcept {
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1UL) != 0) failStart(launch.report);
  sigset_t termination;
  sigemptyset(&termination);
  sigaddset(&termination, SIGTERM);
  setDisposition(SIGTERM, SIG_DFL);
  ::sigprocmask(SIG_BLOCK, &termination, nullptr);
  const int terminations = ::signalfd(-1, &termination, SFD_CLOEXEC | SFD_NONBLOCK);
  if (terminations < 0) failStart(launch.report);

  const pid_t guardian = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) failStart(launch.report);
  if (child == 0) execChild(launch, guardian);
  // Set here as well, so that the group exists before the first SIGTERM is passed on.
  ::setpgid(child, child);

  // The streams are the child's alone now, so that its readers see their end when it ends.
  ::close(launch.report);
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::close(stream);
  watch({.child = child, .lifelines = {launch.lifeline, outerLine}, .terminations = terminations});
}

// Forked from the caller, the parent of the inner guardian: should the child kill or stop its
// parent, this one, which the child does not know, still ends everything.
[[noreturn]] void runOuterGuardian(const Launch& launch) noexcept {
  resetDispositions();
  // The inner guardian passes SIGTERM on to the child; a hang-up of the guardians' group, when the
  // caller dies while one of them is stopped, must not end them before they end the rest.
  setDisposition(SIGTERM, SIG_IGN);
  setDisposition(SIGHUP, SIG_IGN);
  setEmptyMask();
  ::setpgid(0, 0);
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1UL) != 0) failStart(launch.report);
  if (!joinStreams(launch.streams)) failStart(launch.report);
  closeAllBut(launch.lifeline, launch.report);
  if (!continueWhenClosed(launch.lifeline)) failStart(launch.report);

  // Its write end stays here alone: it closes when this guardian ends by any road.
  int outerLine[2];
  if (::pipe2(outerLine, O_CLOEXEC) != 0) failStart(launch.report);
  const pid_t inner = ::fork();
  if (inner < 0) failStart(launch.report);
  if (inner == 0) {
    ::close(outerLine[1]);
    runInnerGuardian(launch, outerLine[0]);
  }
  ::close(outerLine[0]);

  ::close(launch.report);
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::close(stream);
  watch({.child = inner, .lifelines = {launch.lifeline, -1}, .terminations = -1});
}

// --- This process. ---

// The errno that the guardian or its child reported, or 0 once the child runs the program.
int readStartReport(int report) {
  int error = 0;
  std::size_t received = 0;
  while (received < sizeof error) {
    const ssize_t count = ::read(report, reinterpret_cast<char*>(&error) + received, sizeof error - received);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    received += static_cast<std::size_t>(count);
  }
  return received == sizeof error ? error : 0;
}

pid_t forkGuardian(const Launch& launch) {
  // No handler of this process may run in the guardian before it has reset them all.
  sigset_t all;
  sigfillset(&all);
  sigset_t previous;
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t pid = ::fork();
  if (pid == 0) runOuterGuardian(launch);
  const int forkError = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (pid < 0) throw std::system_error(forkError, std::generic_category(), "Could not start a guardian process");
  // Set here as well, so that the group exists before the first signal to it whatever runs first.
  ::setpgid(pid, pid);
  return pid;
}

}  // namespace

GuardedChild spawnUnderGuardian(const ChildCommand& command, const ChildStreams& streams) {
  std::vector<std::string> argumentTexts{command.executable.string()};
  argumentTexts.insert(argumentTexts.end(), command.arguments.begin(), command.arguments.end());
  std::vector<std::string> environmentTexts = environmentEntries(command.environment);
  const std::vector<char*> arguments = nullTerminated(argumentTexts);
  const std::vector<char*> environment = nullTerminated(environmentTexts);
  Pipe lifeline = openPipe();
  Pipe report = openPipe();
  const Launch launch{
      .executable = command.executable.c_str(),
      .arguments = arguments.data(),
      .environment = environment.data(),
      .workingFolder = command.workingFolder ? command.workingFolder->c_str() : nullptr,
      .streams = streams,
      .lifeline = lifeline.readEnd.get(),
      .report = report.writeEnd.get(),
  };
  const pid_t pid = forkGuardian(launch);
  report.writeEnd.reset();
  lifeline.readEnd.reset();
  const int startError = readStartReport(report.readEnd.get());
  if (startError != 0) {
    reapChild(pid, nullptr);
    throw std::system_error(startError, std::generic_category(), "Could not start " + command.executable.string());
  }
  return GuardedChild{.pid = pid, .lifeline = std::move(lifeline.writeEnd)};
}

}  // namespace tessaryn
