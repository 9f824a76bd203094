#include "support/nested_folders.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace tessaryn::testing {
namespace {

int openFolder(int parent, const char* name) {
  return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

NestedFolders::NestedFolders(std::filesystem::path root, std::size_t depth) : root_(std::move(root)), depth_(depth) {
  int folder = openFolder(AT_FDCWD, root_.c_str());
  while (made_ < depth_ && folder >= 0) {
    const int parent = folder;
    folder = ::mkdirat(parent, "a", 0700) == 0 ? openFolder(parent, "a") : -1;
    ::close(parent);
    if (folder >= 0) ++made_;
  }
  if (folder >= 0) ::close(folder);
}

NestedFolders::~NestedFolders() {
  std::vector<int> chain{openFolder(AT_FDCWD, root_.c_str())};
  while (chain.size() <= made_ && chain.back() >= 0) chain.push_back(openFolder(chain.back(), "a"));
  for (std::size_t level = chain.size(); level-- > 0;) {
    if (chain[level] < 0) continue;
    if (level + 1 < chain.size()) ::unlinkat(chain[level], "a", AT_REMOVEDIR);
    ::close(chain[level]);
  }
}

RaisedDescriptorLimit::RaisedDescriptorLimit(rlim_t descriptors) {
  if (::getrlimit(RLIMIT_NOFILE, &before_) != 0 || before_.rlim_max < descriptors) return;
  const rlimit raised{.rlim_cur = descriptors, .rlim_max = before_.rlim_max};
  raised_ = ::setrlimit(RLIMIT_NOFILE, &raised) == 0;
}

RaisedDescriptorLimit::~RaisedDescriptorLimit() {
  if (raised_) ::setrlimit(RLIMIT_NOFILE, &before_);
}

}  // namespace tessaryn::testing
