#pragma once

#include <filesystem>
#include <functional>

#include "support/disk/failing_disk.hpp"

namespace tessaryn::testing {

/// A moment of an operation at which it is killed: just before the first call of kind `call` that
/// touches `folder` once `reached` holds (the first call of that kind at all when it is empty).
/// `reached` may look at the disk; what it calls passes untouched.
struct DiskKillPoint {
  std::filesystem::path folder;
  DiskCall call = DiskCall::rename;
  std::function<bool()> reached;
};

/// Runs `operation` in a child process that is SIGKILLed at `point`, so that the disk is left as a
/// kill at exactly that moment leaves it, and returns once the child has ended: true when the kill
/// ended it, false when the operation ended first.
bool killedAt(const DiskKillPoint& point, const std::function<void()>& operation);

}  // namespace tessaryn::testing
