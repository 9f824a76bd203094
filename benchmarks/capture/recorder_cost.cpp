#include "recorder_cost.hpp"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace tessaryn::testing {

namespace {

constexpr double heartbeatSeconds = 5;
constexpr double residentSampleSeconds = 5;

}  // namespace

std::filesystem::path recorderExecutable() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" /
         "tessaryn-activity-recorder";
}

double processorSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The name in parentheses may hold spaces; the fields after it are numbers. utime and stime are
  // the 14th and 15th fields, the 12th and 13th after the state.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  std::vector<std::string> values;
  while (fields >> field) values.push_back(field);
  const double ticks = std::stod(values.at(11)) + std::stod(values.at(12));
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double residentMiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  }
  return 0;
}

std::size_t converse(ChildProcessSession& recorder, double seconds, double& lastHeartbeat,
                     const std::function<void()>& everyResidentSample,
                     const std::function<void(const std::string&)>& everyEvent) {
  std::size_t events = 0;
  double lastSample = monotonicSeconds();
  const Deadline end = Deadline::after(seconds);
  while (!end.hasPassed()) {
    if (monotonicSeconds() - lastHeartbeat >= heartbeatSeconds) {
      recorder.writeLine(R"({"action":"heartbeat"})", Deadline::after(30));
      lastHeartbeat = monotonicSeconds();
    }
    if (monotonicSeconds() - lastSample >= residentSampleSeconds) {
      everyResidentSample();
      lastSample = monotonicSeconds();
    }
    try {
      const auto line = recorder.readLine(Deadline::after(std::min(1.0, end.remainingSeconds())));
      if (!line) continue;
      ++events;
      if (everyEvent) everyEvent(*line);
    } catch (const ChildProcessError& error) {
      if (error.kind() != ChildProcessError::Kind::deadline) throw;
    }
  }
  return events;
}

}  // namespace tessaryn::testing
