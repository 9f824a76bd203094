#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tessaryn/activity/records/recorder_event.hpp"
#include "tessaryn/activity/scan/capture_partition.hpp"
#include "tessaryn/activity/scan/visible_text_scan.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"

namespace {

using namespace tessaryn;
using Clock = std::chrono::steady_clock;

constexpr std::size_t valueCharacters = 200;
constexpr std::int64_t textsPerGroup = 100;

// The text of value `index`: a sentence of work prose of exactly 200 characters.
std::string valueText(std::int64_t index) {
  std::string text = "Step " + std::to_string(index) +
                     ": the release build passed after the cache was cleared, and the team agreed to ship the fix";
  while (text.size() < valueCharacters - 1) text += " today";
  text.resize(valueCharacters - 1);
  return text + ".";
}

// A window of `count` static texts in groups of 100 under one main-content root. Nodes are
// numbers: 0 is the root, 1 to the number of groups are groups, and the texts follow.
class WideTree {
 public:
  explicit WideTree(std::int64_t count) : texts_(count), groups_((count + textsPerGroup - 1) / textsPerGroup) {
    for (std::int64_t index = 0; index < count; ++index) values_.push_back(valueText(index));
  }

  ActivityScanCallbacks<std::int64_t, std::int64_t> callbacks() const {
    ActivityScanCallbacks<std::int64_t, std::int64_t> callbacks;
    callbacks.identity = [](std::int64_t node) { return node; };
    callbacks.inspect = [this](std::int64_t node) {
      ActivityTextNodeInfo info;
      info.role = isText(node) ? ActivityRole::staticText : ActivityRole::group;
      info.region = node == 0 ? ActivityContentRegion::main : ActivityContentRegion::unknown;
      return info;
    };
    callbacks.childPage = [this](std::int64_t node, std::int64_t offset, std::int64_t size) {
      return page(node, offset, size);
    };
    callbacks.readText = [this](std::int64_t node) -> std::optional<std::string> {
      if (!isText(node)) return std::nullopt;
      return values_[static_cast<std::size_t>(node - 1 - groups_)];
    };
    return callbacks;
  }

 private:
  bool isText(std::int64_t node) const { return node > groups_; }

  ActivityTextChildrenPage<std::int64_t> page(std::int64_t node, std::int64_t offset, std::int64_t size) const {
    ActivityTextChildrenPage<std::int64_t> page;
    if (isText(node)) return page;
    const std::int64_t first = node == 0 ? 1 : 1 + groups_ + (node - 1) * textsPerGroup;
    const std::int64_t count = node == 0 ? groups_ : std::min(textsPerGroup, texts_ - (node - 1) * textsPerGroup);
    const std::int64_t end = std::min(count, offset + size);
    for (std::int64_t at = offset; at < end; ++at) page.nodes.push_back(first + at);
    if (end < count) page.nextOffset = end;
    return page;
  }

  std::int64_t texts_;
  std::int64_t groups_;
  std::vector<std::string> values_;
};

// Scan, partition and encode each part as its event line; returns the parts.
std::vector<ActivityObservation> capture(const WideTree& tree, std::size_t& lineBytes) {
  const ActivityTextSample sample = ActivityTextCollector::scan<std::int64_t, std::int64_t>(0, {}, tree.callbacks());
  auto observation = ActivityObservation::make(Uuid::random(), Date::fromSecondsSince1970(1.7e9), "com.example.editor",
                                               "Editor", "Release notes", sample.text);
  observation.textEvidence = sample.evidence;
  observation.captureDiagnostics = sample.diagnostics;
  std::vector<ActivityObservation> parts = ActivityCapturePartition::partition(observation);
  for (const auto& part : parts) lineBytes += ActivityWire::encode(ActivityRecorderEvent::withObservation(part)).size();
  return parts;
}

double secondsOf(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The fastest of the runs: the machine is shared, and other work only ever adds time.
struct Fastest {
  Clock::duration time = Clock::duration::max();
  void take(Clock::duration run) { time = std::min(time, run); }
};

void scanPartitionAndEncode(benchmark::State& state) {
  const WideTree tree(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) benchmark::DoNotOptimize(capture(tree, bytes));
  state.counters["parts"] = static_cast<double>(capture(tree, bytes).size());
}
BENCHMARK(scanPartitionAndEncode)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

/// Twice the values take at most 2.3 times as long.
void twiceTheValues(benchmark::State& state) {
  const WideTree small(10000);
  const WideTree large(20000);
  Fastest smallTime;
  Fastest largeTime;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(capture(small, bytes));
    const auto middle = Clock::now();
    benchmark::DoNotOptimize(capture(large, bytes));
    largeTime.take(Clock::now() - middle);
    smallTime.take(middle - start);
  }
  state.counters["ratio"] = secondsOf(largeTime.time) / secondsOf(smallTime.time);
  state.counters["target"] = 2.3;
  state.counters["direction"] = -1;
}
BENCHMARK(twiceTheValues)->Unit(benchmark::kMillisecond)->Iterations(5);

/// The whole capture of 20000 values takes at most 60 times one encoding of its parts.
void wholeAgainstOneEncoding(benchmark::State& state) {
  const WideTree tree(20000);
  Fastest wholeTime;
  Fastest encodingTime;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::vector<ActivityObservation> parts = capture(tree, bytes);
    const auto middle = Clock::now();
    benchmark::DoNotOptimize(ActivityWire::encode(parts));
    encodingTime.take(Clock::now() - middle);
    wholeTime.take(middle - start);
  }
  state.counters["ratio"] = secondsOf(wholeTime.time) / secondsOf(encodingTime.time);
  state.counters["target"] = 60;
  state.counters["direction"] = -1;
}
BENCHMARK(wholeAgainstOneEncoding)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
