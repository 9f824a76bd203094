#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <filesystem>

namespace tessaryn::testing {

/// A chain of `depth` folders named "a" below `root`, made and removed through descriptors, since
/// its paths are far longer than a path may be. It holds no descriptor while it stands; removing it
/// holds one per level for a moment, so the descriptor limit must allow the depth.
class NestedFolders {
 public:
  NestedFolders(std::filesystem::path root, std::size_t depth);
  ~NestedFolders();
  NestedFolders(const NestedFolders&) = delete;
  NestedFolders& operator=(const NestedFolders&) = delete;

  /// Whether every level was made.
  bool isWhole() const { return made_ == depth_; }

 private:
  std::filesystem::path root_;
  std::size_t depth_ = 0;
  std::size_t made_ = 0;
};

/// Raises this process's soft limit of open descriptors for its life, as desktop sessions often
/// have it, and puts the old one back.
class RaisedDescriptorLimit {
 public:
  explicit RaisedDescriptorLimit(rlim_t descriptors);
  ~RaisedDescriptorLimit();
  RaisedDescriptorLimit(const RaisedDescriptorLimit&) = delete;
  RaisedDescriptorLimit& operator=(const RaisedDescriptorLimit&) = delete;

  /// False when the hard limit is below the one asked for; nothing was changed then.
  bool isRaised() const { return raised_; }

 private:
  rlimit before_{};
  bool raised_ = false;
};

}  // namespace tessaryn::testing
