#include "tessaryn/foundation/os/child_process_engine.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "tessaryn/foundation/core/on_failure.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/os/process_environment.hpp"
#include "tessaryn/foundation/os/process_pipe.hpp"

namespace tessaryn {
namespace {

constexpr std::size_t kReadChunkBytes = 65536;
constexpr const char* kNullDevice = "/dev/null";
// How long the guardians of a child whose lifeline closed may take to end it and what it left
// behind before the run kills them itself.
constexpr double kGuardianEndingSeconds = 5.0;

[[noreturn]] void throwSpawnError(int error, const std::string& what) {
  throw std::system_error(error, std::generic_category(), what);
}

// The file actions of one start: the three standard descriptors, the working folder, and closing
// everything else (close-on-exec covers our own descriptors; this covers ones opened by others).
class SpawnActions {
 public:
  SpawnActions() { check(posix_spawn_file_actions_init(&actions_)); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;

  void duplicate(int from, int to) { check(posix_spawn_file_actions_adddup2(&actions_, from, to)); }
  void openNullDevice(int to, int flags) {
    check(posix_spawn_file_actions_addopen(&actions_, to, kNullDevice, flags, 0));
  }
  void changeFolder(const std::filesystem::path& folder) {
    check(posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str()));
  }
  void closeAllFrom(int first) { check(posix_spawn_file_actions_addclosefrom_np(&actions_, first)); }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  static void check(int error) {
    if (error != 0) throwSpawnError(error, "Could not prepare a child process");
  }
  posix_spawn_file_actions_t actions_;
};

// Default dispositions for every signal, an empty mask, and a process group of its own so that
// stopping the child also reaches what it started.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    check(posix_spawnattr_init(&attributes_));
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    check(posix_spawnattr_setsigdefault(&attributes_, &all));
    check(posix_spawnattr_setsigmask(&attributes_, &none));
    check(posix_spawnattr_setpgroup(&attributes_, 0));
    check(
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP));
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  static void check(int error) {
    if (error != 0) throwSpawnError(error, "Could not prepare a child process");
  }
  posix_spawnattr_t attributes_;
};

ChildTermination terminationOf(int status) {
  if (WIFEXITED(status)) return {WEXITSTATUS(status), std::nullopt};
  if (WIFSIGNALED(status)) return {std::nullopt, WTERMSIG(status)};
  return {};
}

// Turns a stop request into a wake-up of the poll that waits for it.
struct WakeOnStop {
  const WakeEvent* wake;
  void operator()() const noexcept { wake->signal(); }
};

std::optional<Pipe> pipeIf(bool wanted) { return wanted ? std::optional<Pipe>(openPipe()) : std::nullopt; }

// The child's end of a stream's pipe: the read end of standard input, the write end of the others.
const FileDescriptor* childEnd(const std::optional<Pipe>& pipe, int target) {
  if (!pipe) return nullptr;
  return target == STDIN_FILENO ? &pipe->readEnd : &pipe->writeEnd;
}

int nullDeviceFlags(int target) { return target == STDIN_FILENO ? O_RDONLY : O_WRONLY; }

void joinStream(SpawnActions& actions, const std::optional<Pipe>& pipe, int target) {
  if (const FileDescriptor* end = childEnd(pipe, target))
    actions.duplicate(end->get(), target);
  else
    actions.openNullDevice(target, nullDeviceFlags(target));
}

pid_t spawn(const ChildCommand& command, const SpawnActions& actions) {
  const SpawnAttributes attributes;
  std::vector<std::string> argumentTexts{command.executable.string()};
  argumentTexts.insert(argumentTexts.end(), command.arguments.begin(), command.arguments.end());
  std::vector<std::string> environmentTexts = environmentEntries(command.environment);
  const auto argv = nullTerminated(argumentTexts);
  const auto envp = nullTerminated(environmentTexts);
  pid_t pid = -1;
  const int error =
      ::posix_spawn(&pid, command.executable.c_str(), actions.get(), attributes.get(), argv.data(), envp.data());
  if (error != 0) throwSpawnError(error, "Could not start " + command.executable.string());
  return pid;
}

FileDescriptor nonBlocking(FileDescriptor descriptor) {
  setNonBlocking(descriptor.get());
  return descriptor;
}

}  // namespace

ChildProcessEngine::ChildProcessEngine(const ChildCommand& command, const Plan& plan)
    : terminationGraceSeconds_(plan.terminationGraceSeconds) {
  output_.plan = plan.output;
  error_.plan = plan.error;
  start(command, plan);
}

ChildProcessEngine::~ChildProcessEngine() {
  if (pid_ <= 0 || termination_) return;
  try {
    terminate();
  } catch (...) {
    // A destructor cannot report; the last resort still ends and reaps the child.
    signalGroup(SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void ChildProcessEngine::start(const ChildCommand& command, const Plan& plan) {
  if (!command.executable.is_absolute()) {
    throw TessarynError::configuration("A program to run must be named by its absolute path.");
  }
  auto inputPipe = pipeIf(plan.inputPipe);
  auto outputPipe = pipeIf(plan.output.keep);
  auto errorPipe = pipeIf(plan.error.keep);
  if (plan.guarded) {
    pid_ = spawnGuarded(command, inputPipe, outputPipe, errorPipe);
  } else {
    SpawnActions actions;
    joinStream(actions, inputPipe, STDIN_FILENO);
    joinStream(actions, outputPipe, STDOUT_FILENO);
    joinStream(actions, errorPipe, STDERR_FILENO);
    if (command.workingFolder) actions.changeFolder(*command.workingFolder);
    actions.closeAllFrom(STDERR_FILENO + 1);
    pid_ = spawn(command, actions);
  }
  // The child holds its own ends now; ours are the far ends, and they must never block the loop.
  const OnFailure endChild([this] {
    signalGroup(SIGKILL);
    reap();
  });
  pidDescriptor_ = openPidDescriptor(pid_);
  if (inputPipe) input_ = nonBlocking(std::move(inputPipe->writeEnd));
  if (outputPipe) output_.pipe = nonBlocking(std::move(outputPipe->readEnd));
  if (errorPipe) error_.pipe = nonBlocking(std::move(errorPipe->readEnd));
}

pid_t ChildProcessEngine::spawnGuarded(const ChildCommand& command, const std::optional<Pipe>& input,
                                       const std::optional<Pipe>& output, const std::optional<Pipe>& error) {
  // A stream without a pipe is the null device, opened here for the guardian to pass on.
  FileDescriptor nullDevices[3];
  const auto descriptorOf = [&nullDevices](const std::optional<Pipe>& pipe, int target) {
    if (const FileDescriptor* end = childEnd(pipe, target)) return end->get();
    nullDevices[target] = FileDescriptor::open(kNullDevice, nullDeviceFlags(target));
    return nullDevices[target].get();
  };
  const ChildStreams streams{
      .input = descriptorOf(input, STDIN_FILENO),
      .output = descriptorOf(output, STDOUT_FILENO),
      .error = descriptorOf(error, STDERR_FILENO),
  };
  GuardedChild child = spawnUnderGuardian(command, streams);
  lifeline_ = std::move(child.lifeline);
  return child.pid;
}

ChildProcessEngine::Pause ChildProcessEngine::pump(const Deadline& deadline, const std::stop_token& stop,
                                                   const std::function<bool()>& satisfied) {
  wake_.clear();
  std::stop_callback<WakeOnStop> onStop(stop, WakeOnStop{&wake_});
  std::vector<pollfd> entries;
  for (;;) {
    if (closeInputWhenWritten_ && !inputPending()) closeInput();
    if (satisfied()) return Pause::satisfied;
    if (limitPassed_ && !stopping_) return Pause::outputLimit;
    if (stop.stop_requested()) return Pause::cancelled;
    if (deadline.hasPassed()) return Pause::deadline;

    entries.clear();
    entries.push_back({wake_.descriptor(), POLLIN, 0});
    if (!exited_) entries.push_back({pidDescriptor_.get(), POLLIN, 0});
    if (input_ && inputPending()) entries.push_back({input_.get(), POLLOUT, 0});
    for (OutputStream* stream : {&output_, &error_}) {
      const bool heldBack =
          !stopping_ && stream->plan.excess == Excess::holdBack && stream->buffer.size() > stream->plan.limit;
      if (stream->pipe && !heldBack) entries.push_back({stream->pipe.get(), POLLIN, 0});
    }
    if (entries.size() == 1) return Pause::quiet;

    const int ready = ::poll(entries.data(), entries.size(), deadline.pollTimeoutMilliseconds());
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "Could not wait for a child process");
    }
    for (const pollfd& entry : entries) {
      if (entry.revents == 0) continue;
      if (entry.fd == pidDescriptor_.get()) {
        exited_ = true;
      } else if (entry.fd == input_.get()) {
        writeQueuedInput();
      } else if (entry.fd == output_.pipe.get()) {
        readFrom(output_);
      } else if (entry.fd == error_.pipe.get()) {
        readFrom(error_);
      }
    }
  }
}

void ChildProcessEngine::queueInput(std::string_view bytes) {
  if (inputOffset_ == pendingInput_.size()) {
    pendingInput_.clear();
    inputOffset_ = 0;
  }
  pendingInput_.append(bytes);
}

void ChildProcessEngine::dropQueuedInput() {
  pendingInput_.clear();
  inputOffset_ = 0;
}

void ChildProcessEngine::closeInput() {
  input_.reset();
  dropQueuedInput();
}

void ChildProcessEngine::writeQueuedInput() {
  const std::string_view rest = std::string_view(pendingInput_).substr(inputOffset_);
  const PipeWrite write = writeToPipe(input_.get(), rest.substr(0, kReadChunkBytes));
  if (write.readerGone) {
    inputRefused_ = true;
    closeInput();
    return;
  }
  inputOffset_ += write.written;
}

void ChildProcessEngine::readFrom(OutputStream& stream) {
  char chunk[kReadChunkBytes];
  for (;;) {
    const ssize_t count = ::read(stream.pipe.get(), chunk, sizeof chunk);
    if (count > 0) {
      stream.bytesRead += static_cast<std::uint64_t>(count);
      keep(stream, std::string_view(chunk, static_cast<std::size_t>(count)));
      return;
    }
    if (count == 0) {
      stream.pipe.reset();
      return;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return;
    throw std::system_error(errno, std::generic_category(), "Could not read the output of a child process");
  }
}

void ChildProcessEngine::keep(OutputStream& stream, std::string_view bytes) {
  if (stream.plan.excess == Excess::holdBack && !stopping_) {
    stream.buffer.append(bytes);
    return;
  }
  const std::size_t room = stream.buffer.size() < stream.plan.limit ? stream.plan.limit - stream.buffer.size() : 0;
  stream.buffer.append(bytes.substr(0, room));
  if (bytes.size() > room && stream.plan.excess == Excess::stopRun && !stopping_) limitPassed_ = true;
}

bool ChildProcessEngine::hasExited() {
  if (!exited_ && !termination_) exited_ = waitReadable(pidDescriptor_.get(), Deadline::after(0));
  return exited_ || termination_.has_value();
}

ChildTermination ChildProcessEngine::reap() {
  if (termination_) return *termination_;
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "Could not reap a child process");
  }
  termination_ = terminationOf(status);
  exited_ = true;
  pidDescriptor_.reset();
  return *termination_;
}

ChildTermination ChildProcessEngine::terminate() {
  if (termination_) return *termination_;
  stopping_ = true;
  closeInput();
  if (terminationGraceSeconds_ > 0 && !hasExited()) {
    signalGroup(SIGTERM);
    pump(Deadline::after(terminationGraceSeconds_), {}, [this] { return exited_; });
  }
  endAtOnce();
  return reap();
}

void ChildProcessEngine::endAtOnce() {
  // The guardians, once the lifeline closes, kill and reap the child and everything below it, in
  // its group or not, and then end as the child did; the closing wakes one that the child
  // stopped. Killed from here, they would leave what went to a session of its own to whoever
  // takes in orphans.
  if (lifeline_) {
    lifeline_.reset();
    pump(Deadline::after(kGuardianEndingSeconds), {}, [this] { return exited_; });
    if (exited_) return;
    // The guardians hang: a run never waits on them for ever.
  }
  // Also ends what the child started and left behind in its group, before the group's number
  // can be freed by reaping the child. A guarded child's group is its guardians', and the child
  // goes with the inner one.
  signalGroup(SIGKILL);
}

void ChildProcessEngine::signalGroup(int signal) const {
  // The group's number is the child's, and stays reserved until the child is reaped.
  if (::kill(-pid_, signal) < 0) ::kill(pid_, signal);
}

}  // namespace tessaryn
