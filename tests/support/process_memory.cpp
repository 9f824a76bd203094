#include "support/process_memory.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>

namespace tessaryn::testing {

double statusMiB(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024;
  }
  return 0;
}

ResidentWatch::ResidentWatch(pid_t pid)
    : thread_([this, pid] {
        while (!stop_) {
          highest_ = std::max(highest_.load(), residentMiB(pid));
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      }) {}

double ResidentWatch::stopped() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  return highest_;
}

}  // namespace tessaryn::testing
