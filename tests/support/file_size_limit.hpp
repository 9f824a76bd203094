#pragma once

#include <signal.h>
#include <sys/resource.h>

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

}  // namespace tessaryn::testing
