#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tessaryn::testing {

/// A program that a test starts and that ends with the object: asked to stop, then killed if it
/// does not, and reaped. Its output goes to a log file.
class LaunchedApplication {
 public:
  LaunchedApplication(const std::vector<std::string>& arguments, const std::filesystem::path& log);
  LaunchedApplication(const LaunchedApplication&) = delete;
  LaunchedApplication& operator=(const LaunchedApplication&) = delete;
  ~LaunchedApplication();

  pid_t pid() const { return pid_; }
  /// Whether it still runs.
  bool isRunning();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
};

}  // namespace tessaryn::testing
