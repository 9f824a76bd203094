#include "tessaryn/foundation/os/descendant_reaper.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "tessaryn/foundation/core/on_failure.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"

namespace tessaryn {
namespace {

// Fifty-two decimal fields and a command of at most sixteen bytes.
constexpr std::size_t statLineCapacity = 4096;

[[noreturn]] void throwSystemError(std::string_view what) {
  throw std::system_error(errno, std::generic_category(), std::string(what));
}

std::optional<pid_t> numberOf(std::string_view name) {
  pid_t number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  if (error != std::errc{} || end != name.data() + name.size() || number <= 0) return std::nullopt;
  return number;
}

// The line of /proc/<pid>/stat, or nothing once the process is gone: between the listing and the
// read its entry may vanish, or answer ESRCH, when the process has been reaped meanwhile.
std::optional<std::string> statLineOf(pid_t pid) {
  const FileDescriptor file = FileDescriptor::tryOpen("/proc/" + std::to_string(pid) + "/stat", O_RDONLY);
  if (!file) return std::nullopt;
  std::array<char, statLineCapacity> buffer{};
  ssize_t count = 0;
  do {
    count = ::read(file.get(), buffer.data(), buffer.size());
  } while (count < 0 && errno == EINTR);
  if (count <= 0) return std::nullopt;
  return std::string(buffer.data(), static_cast<std::size_t>(count));
}

// The parent in /proc/<pid>/stat: the second field after the command, which is in parentheses
// and may itself hold spaces and parentheses.
std::optional<pid_t> parentOf(pid_t pid) {
  const auto stat = statLineOf(pid);
  if (!stat) return std::nullopt;
  const std::string& line = *stat;
  const std::size_t commandEnd = line.rfind(')');
  if (commandEnd == std::string::npos) return std::nullopt;
  const std::string_view rest = std::string_view(line).substr(commandEnd + 1);
  const std::size_t stateAt = rest.find_first_not_of(' ');
  if (stateAt == std::string_view::npos) return std::nullopt;
  const std::size_t parentAt = rest.find_first_not_of(' ', rest.find(' ', stateAt));
  if (parentAt == std::string_view::npos) return std::nullopt;
  const std::size_t parentEnd = rest.find(' ', parentAt);
  return numberOf(rest.substr(parentAt, parentEnd - parentAt));
}

class ProcessTable {
 public:
  ProcessTable() : folder_(::opendir("/proc")) {
    if (folder_ == nullptr) throwSystemError("Could not list the processes");
  }
  ~ProcessTable() { ::closedir(folder_); }
  ProcessTable(const ProcessTable&) = delete;
  ProcessTable& operator=(const ProcessTable&) = delete;

  std::set<pid_t> childrenOf(pid_t parent) {
    std::set<pid_t> children;
    errno = 0;
    while (const dirent* entry = ::readdir(folder_)) {
      const auto pid = numberOf(entry->d_name);
      // A process that ended after its entry was listed has no parent to read, and is no child.
      if (pid && parentOf(*pid) == parent) children.insert(*pid);
      errno = 0;
    }
    if (errno != 0) throwSystemError("Could not list the processes");
    return children;
  }

 private:
  DIR* folder_;
};

void reap(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

bool isSubreaper() {
  int value = 0;
  if (::prctl(PR_GET_CHILD_SUBREAPER, &value) != 0) throwSystemError("Could not read the child subreaper flag");
  return value != 0;
}

void setSubreaper(bool on) {
  if (::prctl(PR_SET_CHILD_SUBREAPER, on ? 1UL : 0UL) != 0) throwSystemError("Could not set the child subreaper flag");
}

}  // namespace

std::set<pid_t> childrenOfThisProcess() { return ProcessTable().childrenOf(::getpid()); }

DescendantReaper::DescendantReaper() : wasSubreaper_(isSubreaper()) {
  setSubreaper(true);
  // A constructor that throws runs no destructor: the setting is put back here.
  const OnFailure putBack([this] {
    if (!wasSubreaper_) setSubreaper(false);
  });
  earlierChildren_ = childrenOfThisProcess();
}

DescendantReaper::~DescendantReaper() {
  try {
    endDescendants();
  } catch (const std::exception&) {
    // A destructor cannot report: what could not be found passes to the system once the flag goes.
    restoreFlag();
    return;
  }
  restoreFlag();
}

void DescendantReaper::restoreFlag() const noexcept {
  if (!wasSubreaper_) ::prctl(PR_SET_CHILD_SUBREAPER, 0UL);
}

void DescendantReaper::endDescendants() const {
  // Each round ends the children gained so far; what they leave behind is a child of this process
  // by the time they are reaped, and the next round finds it. A child's number cannot be reused
  // before it is reaped, so the signal never reaches another process.
  for (;;) {
    std::set<pid_t> gained;
    for (const pid_t child : childrenOfThisProcess())
      if (!earlierChildren_.contains(child)) gained.insert(child);
    if (gained.empty()) return;
    for (const pid_t child : gained) ::kill(child, SIGKILL);
    for (const pid_t child : gained) reap(child);
  }
}

}  // namespace tessaryn
