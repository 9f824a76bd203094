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

#include "recorder_cost.hpp"
#include "support/desktop/launched_application.hpp"
#include "support/desktop/live_desktop.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/os/child_process_session.hpp"
#include "tessaryn/platform/desktop/linux/atspi_desktop.hpp"

namespace tessaryn::testing {
namespace {

constexpr double settleSeconds = 15;
constexpr double measuredSeconds = 60;

constexpr double cpuTargetPercent = 0.5;
constexpr double residentTargetMiB = 40;
constexpr double growthTargetMiB = 1;

constexpr const char* notesText =
    "Release checklist\nThe build passed on every platform.\nThe notes were filed and the next step agreed.\n";

struct IdleCost {
  double cpuPercent = 0;
  double residentPeakMiB = 0;
  double residentGrowthMiB = 0;
  std::size_t events = 0;
};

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
