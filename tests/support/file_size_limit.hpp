#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <functional>

namespace tessaryn::testing {

/// For the life of the object no file of this process can grow past `bytes`: a write beyond it
/// fails with EFBIG, as on a full disk, instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previousLimit_{};
  struct sigaction previousAction_{};
};

/// Runs `write` in a child process that SIGXFSZ kills as soon as a file of its grows past `bytes`,
/// as a kill in mid-write would, and returns once the child has ended; true when it was killed so.
bool killedInMidWrite(rlim_t bytes, const std::function<void()>& write);

}  // namespace tessaryn::testing
