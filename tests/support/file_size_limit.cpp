#include "support/file_size_limit.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace tessaryn::testing {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (sigaction(SIGXFSZ, &ignore, &previousAction_) != 0) throw std::runtime_error("Could not ignore SIGXFSZ.");
  if (getrlimit(RLIMIT_FSIZE, &previousLimit_) != 0) throw std::runtime_error("Could not read RLIMIT_FSIZE.");
  rlimit limit = previousLimit_;
  limit.rlim_cur = bytes;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("Could not set RLIMIT_FSIZE.");
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &previousLimit_);
  sigaction(SIGXFSZ, &previousAction_, nullptr);
}

bool killedInMidWrite(rlim_t bytes, const std::function<void()>& write) {
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("Could not start the writer.");
  if (child == 0) {
    signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      write();
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

}  // namespace tessaryn::testing
