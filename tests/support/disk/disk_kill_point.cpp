#include "support/disk/disk_kill_point.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace tessaryn::testing {

bool killedAt(const DiskKillPoint& point, const std::function<void()>& operation) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("Could not start the operation.");
  if (child == 0) {
    try {
      FailingDisk disk(point.folder);
      disk.actBeforeEach(point.call, [&] {
        if (!point.reached || point.reached()) ::kill(::getpid(), SIGKILL);
      });
      operation();
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) throw std::runtime_error("Could not wait for the operation.");
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace tessaryn::testing
