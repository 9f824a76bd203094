// What the capture helper costs while the window in front stays unchanged: its processor time over
// one minute, as a share of one core, and its resident memory, which must stay flat. The helper is
// the real executable, capturing a zenity window in a desktop of its own, with a parent that sends
// a heartbeat every five seconds. Processor time is what the kernel charged to the helper, so other
// work on a shared machine does not add to it.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/desktop/launched_application.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/os/child_process_session.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

constexpr double settleSeconds = 15;
constexpr double measuredSeconds = 60;
constexpr double heartbeatSeconds = 5;
constexpr double residentSampleSeconds = 5;

constexpr double cpuTargetPercent = 0.5;
constexpr double residentTargetMiB = 40;
constexpr double growthTargetMiB = 1;

constexpr const char* notesText =
    "Release checklist\nThe build passed on every platform.\nThe notes were filed and the next step agreed.\n";

std::filesystem::path recorderExecutable() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin" /
         "tessaryn-activity-recorder";
}

// Seconds of processor time charged to the process, user and system.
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

struct IdleCost {
  double cpuPercent = 0;
  double residentPeakMiB = 0;
  double residentGrowthMiB = 0;
  std::size_t events = 0;
};

// Keeps the helper's lease alive and drains its events for `seconds`.
std::size_t converse(ChildProcessSession& helper, double seconds, double& lastHeartbeat,
                     const std::function<void()>& everyResidentSample) {
  std::size_t events = 0;
  double lastSample = monotonicSeconds();
  const Deadline end = Deadline::after(seconds);
  while (!end.hasPassed()) {
    if (monotonicSeconds() - lastHeartbeat >= heartbeatSeconds) {
      helper.writeLine(R"({"action":"heartbeat"})", Deadline::after(30));
      lastHeartbeat = monotonicSeconds();
    }
    if (monotonicSeconds() - lastSample >= residentSampleSeconds) {
      everyResidentSample();
      lastSample = monotonicSeconds();
    }
    try {
      if (helper.readLine(Deadline::after(std::min(1.0, end.remainingSeconds())))) ++events;
    } catch (const ChildProcessError& error) {
      if (error.kind() != ChildProcessError::Kind::deadline) throw;
    }
  }
  return events;
}

IdleCost measureIdleCost() {
  const TemporaryFolder folder("idle");
  writeFixtureFile(folder / "notes.txt", notesText);
  LaunchedApplication zenity({"zenity", "--text-info", "--filename=" + (folder / "notes.txt").string(), "--title=Notes",
                              "--width=600", "--height=400"},
                             folder / "zenity.log");
  desktop::AtspiDesktop desktop;
  const bool inFront = waitUntil([&] {
    const auto front = desktop.frontApplication();
    return front && front->pid == zenity.pid();
  });
  if (!inFront) throw std::runtime_error("zenity did not come to the front");

  ChildSessionOptions options;
  options.lineLimit = 1 << 20;
  ChildProcessSession helper({.executable = recorderExecutable(),
                              .arguments = {"capture"},
                              .environment = currentProcessEnvironment(),
                              .workingFolder = std::nullopt},
                             options);
  helper.writeLine(R"({"action":"start","preferences":{"allowedAppIDs":["Zenity"]}})", Deadline::after(30));
  double lastHeartbeat = monotonicSeconds();
  converse(helper, settleSeconds, lastHeartbeat, [] {});

  std::vector<double> resident{residentMiB(helper.pid())};
  const double cpuBefore = processorSeconds(helper.pid());
  const double wallBefore = monotonicSeconds();
  IdleCost cost;
  cost.events =
      converse(helper, measuredSeconds, lastHeartbeat, [&] { resident.push_back(residentMiB(helper.pid())); });
  const double cpu = processorSeconds(helper.pid()) - cpuBefore;
  const double wall = monotonicSeconds() - wallBefore;
  resident.push_back(residentMiB(helper.pid()));
  helper.stop();

  cost.cpuPercent = 100 * cpu / wall;
  cost.residentPeakMiB = *std::max_element(resident.begin(), resident.end());
  cost.residentGrowthMiB = resident.back() - resident.front();
  return cost;
}

// One minute of the helper serves every yardstick below.
const IdleCost& idleCost() {
  static const IdleCost cost = measureIdleCost();
  return cost;
}

void report(benchmark::State& state, double measured, double target) {
  for (auto _ : state) benchmark::DoNotOptimize(idleCost());
  state.counters["ratio"] = measured;
  state.counters["target"] = target;
  state.counters["direction"] = -1;
  state.counters["events"] = static_cast<double>(idleCost().events);
}

/// Percent of one core used over a minute on an unchanged window: at most 0.5.
void idleProcessorPercent(benchmark::State& state) { report(state, idleCost().cpuPercent, cpuTargetPercent); }
BENCHMARK(idleProcessorPercent)->Iterations(1)->Unit(benchmark::kSecond);

/// Resident memory at its highest during that minute, in MiB: at most 40.
void idleResidentMiB(benchmark::State& state) { report(state, idleCost().residentPeakMiB, residentTargetMiB); }
BENCHMARK(idleResidentMiB)->Iterations(1)->Unit(benchmark::kSecond);

/// Growth of resident memory over that minute, in MiB: flat, at most 1.
void idleResidentGrowthMiB(benchmark::State& state) {
  report(state, std::max(0.0, idleCost().residentGrowthMiB), growthTargetMiB);
}
BENCHMARK(idleResidentGrowthMiB)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tessaryn::testing
