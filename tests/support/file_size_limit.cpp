#include "support/file_size_limit.hpp"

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

}  // namespace tessaryn::testing
