// How long "model-status" takes from start to exit, beyond what starting any program takes: the
// helper answers it on every launch of the desktop application, so it must stay close to nothing.
// Both programs are started the same way, many times, and the medians are compared.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/loopback_http_server.hpp"
#include "tessaryn/foundation/os/child_process.hpp"

namespace tessaryn::testing {
namespace {

constexpr int runs = 60;
constexpr double withoutModelTargetMilliseconds = 20;
// The probe is one loopback request, which must not bring an HTTP library's dependencies along.
constexpr double servedModelTargetMilliseconds = 8;

std::filesystem::path benchmarksFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

double milliseconds(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const ProcessEnvironment& environment) {
  const ChildCommand command{
      .executable = program, .arguments = arguments, .environment = environment, .workingFolder = std::nullopt};
  const auto started = std::chrono::steady_clock::now();
  const auto result = runChildProcess(command, {}, Deadline::after(30));
  const auto ended = std::chrono::steady_clock::now();
  if (result.termination.exitStatus != 0) throw std::runtime_error("a measured run failed");
  return std::chrono::duration<double, std::milli>(ended - started).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The median extra time of "model-status" over the empty program, run in turns so that a busy
// moment of the machine falls on both.
void measureModelStatus(benchmark::State& state, const ProcessEnvironment& environment, double targetMilliseconds) {
  const auto recorder = benchmarksFolder().parent_path() / "bin" / "tessaryn-activity-recorder";
  const auto empty = benchmarksFolder() / "tessaryn-empty-program";
  double extra = 0;
  for (auto _ : state) {
    std::vector<double> helper;
    std::vector<double> baseline;
    for (int run = 0; run < runs; ++run) {
      baseline.push_back(milliseconds(empty, {}, environment));
      helper.push_back(milliseconds(recorder, {"model-status"}, environment));
    }
    extra = median(helper) - median(baseline);
    state.counters["helperMilliseconds"] = median(helper);
    state.counters["emptyMilliseconds"] = median(baseline);
  }
  state.counters["ratio"] = extra;
  state.counters["target"] = targetMilliseconds;
  state.counters["direction"] = -1;
}

// No model is named: the answer needs no server at all.
void modelStatusWithoutModelMilliseconds(benchmark::State& state) {
  measureModelStatus(state, {{"PATH", "/usr/bin:/bin"}, {"HOME", "/nonexistent"}}, withoutModelTargetMilliseconds);
}
BENCHMARK(modelStatusWithoutModelMilliseconds)->Iterations(1)->Unit(benchmark::kMillisecond);

// A model is named and a server on this computer lists it: one probe per run.
void modelStatusWithServedModelMilliseconds(benchmark::State& state) {
  LoopbackHttpServer server({ScriptedResponse::json(R"({"models":[{"name":"served:latest"}]})")});
  measureModelStatus(state,
                     {{"PATH", "/usr/bin:/bin"},
                      {"HOME", "/nonexistent"},
                      {"TESSARYN_ON_DEVICE_MODEL", "served"},
                      {"TESSARYN_ON_DEVICE_ENDPOINT", server.url("/")}},
                     servedModelTargetMilliseconds);
}
BENCHMARK(modelStatusWithServedModelMilliseconds)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaryn::testing

BENCHMARK_MAIN();
