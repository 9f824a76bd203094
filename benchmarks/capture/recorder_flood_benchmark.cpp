// What the capture helper costs while the application in front floods the accessibility bus: one
// label's name and text change 10,000 times a second, each change announced as a toolkit announces
// it. The helper is the real executable, capturing a window whose tree an application of this
// program serves on the bus of a desktop of its own; only what the kernel charged to the helper
// counts.

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "recorder_cost.hpp"
#include "support/desktop/front_bus_application.hpp"
#include "tessaryn/foundation/os/child_process_session.hpp"

namespace tessaryn::testing {
namespace {

constexpr double settleSeconds = 10;
constexpr double measuredSeconds = 30;
constexpr int eventsPerSecond = 10000;
constexpr double cpuTargetPercent = 3;

struct FloodCost {
  double cpuPercent = 0;
  double eventsPerSecond = 0;
  std::size_t events = 0;
};

FloodCost measureFloodCost() {
  FrontBusApplication application(TwoLabelWindow::nodes(), "FloodPage");
  if (!application.ready()) throw std::runtime_error("the flooding application did not come to the front");

  ChildSessionOptions options;
  options.lineLimit = 1 << 20;
  ChildProcessSession recorder({.executable = recorderExecutable(),
                                .arguments = {"capture"},
                                .environment = currentProcessEnvironment(),
                                .workingFolder = std::nullopt},
                               options);
  recorder.writeLine(R"({"action":"start","preferences":{"allowedAppIDs":[")" + application.identifier() + R"("]}})",
                     Deadline::after(30));
  double lastHeartbeat = monotonicSeconds();
  // A flood is measured only against a recorder that captures the window: one that refused it
  // would cost nothing.
  bool captured = false;
  converse(
      recorder, settleSeconds, lastHeartbeat, [] {},
      [&](const std::string& line) {
        if (line.find("\"observation\"") != std::string::npos) captured = true;
      });
  if (!captured) throw std::runtime_error("the recorder did not capture the flooding application");

  application.bus().startFlood(TwoLabelWindow::changing, eventsPerSecond);
  const double cpuBefore = processorSeconds(recorder.pid());
  const double wallBefore = monotonicSeconds();
  FloodCost cost;
  cost.events = converse(recorder, measuredSeconds, lastHeartbeat, [] {});
  const double cpu = processorSeconds(recorder.pid()) - cpuBefore;
  const double wall = monotonicSeconds() - wallBefore;
  long changes = 0;
  application.bus().endFlood(&changes);
  recorder.stop();

  cost.cpuPercent = 100 * cpu / wall;
  cost.eventsPerSecond = static_cast<double>(changes) / wall;
  return cost;
}

/// Percent of one core used while the application in front sends 10,000 events a second: at most 3.
void eventFlood(benchmark::State& state) {
  static const FloodCost cost = measureFloodCost();
  for (auto _ : state) benchmark::DoNotOptimize(cost);
  state.counters["ratio"] = cost.cpuPercent;
  state.counters["target"] = cpuTargetPercent;
  state.counters["direction"] = -1;
  state.counters["eventsPerSecond"] = cost.eventsPerSecond;
  state.counters["events"] = static_cast<double>(cost.events);
}

const auto* const registered =
    benchmark::RegisterBenchmark("Recorder/EventFlood10k", eventFlood)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tessaryn::testing
