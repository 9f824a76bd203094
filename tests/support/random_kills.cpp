#include "support/random_kills.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace tessaryn::testing {

bool killedAfter(std::chrono::microseconds delay, const std::function<void()>& operation) {
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      operation();
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  if (child < 0) throw std::runtime_error("Could not start the operation.");
  ::usleep(static_cast<useconds_t>(delay.count()));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool RandomKills::killAtRandom(const std::function<void()>& operation) {
  const std::chrono::microseconds moment(random.below(static_cast<std::size_t>(window.count()) + 1));
  const bool killed = killedAfter(moment, operation);
  window = killed ? window * 11 / 10 : std::max(moment, std::chrono::microseconds(1000));
  return killed;
}

}  // namespace tessaryn::testing
