#include "support/process_memory.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

namespace tessaryn::testing {

double statusMiB(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024;
  }
  return 0;
}

std::optional<double> processorSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return std::nullopt;
  // The command name may hold spaces; the fields after it are counted from its closing parenthesis.
  std::istringstream fields(line.substr(line.rfind(')') + 1));
  const std::vector<std::string> field{std::istream_iterator<std::string>(fields),
                                       std::istream_iterator<std::string>()};
  // utime and stime are fields 14 and 15 of the line, 12 and 13 after the name.
  if (field.size() < 13) return std::nullopt;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  return (std::stod(field[11]) + std::stod(field[12])) / ticks;
}

std::optional<std::size_t> openDescriptors(pid_t pid) {
  std::error_code error;
  std::filesystem::directory_iterator entries("/proc/" + std::to_string(pid) + "/fd", error);
  if (error) return std::nullopt;
  return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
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
