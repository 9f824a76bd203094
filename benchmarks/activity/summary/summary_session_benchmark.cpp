#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "support/activity/semantic_summarizer.hpp"
#include "support/activity/work_segment.hpp"
#include "tessaryn/activity/summary/summary_session.hpp"

namespace {

using namespace tessaryn;
using Clock = std::chrono::steady_clock;

const FixedClock fixedClock(Date::fromSecondsSince1970(1781600600));

// A whole session: the plan, every batch answered and folded, and the final summary.
ActivitySummary summarised(const ActivitySegment& segment) {
  const testing::SemanticSummarizer summarizer(fixedClock);
  ActivitySummarySession session(segment, std::nullopt, {}, std::nullopt, fixedClock);
  return session.run(summarizer, [](const ActivitySummaryProgress&) {}).value();
}

double secondsOf(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The fastest of the runs: the machine is shared, and other work only ever adds time.
struct Fastest {
  Clock::duration time = Clock::duration::max();
  void take(Clock::duration run) { time = std::min(time, run); }
};

Clock::duration timed(const ActivitySegment& segment) {
  const auto start = Clock::now();
  benchmark::DoNotOptimize(summarised(segment));
  return Clock::now() - start;
}

void wholeSession(benchmark::State& state) {
  const ActivitySegment segment = testing::WorkSegment().segment(static_cast<std::size_t>(state.range(0)));
  std::int64_t batches = 0;
  for (auto _ : state) batches = summarised(segment).processing->batches;
  state.counters["batches"] = static_cast<double>(batches);
}
BENCHMARK(wholeSession)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

/// Twice the observations take at most 2.5 times as long.
void twiceTheObservations(benchmark::State& state) {
  const ActivitySegment small = testing::WorkSegment().segment(32);
  const ActivitySegment large = testing::WorkSegment().segment(64);
  Fastest smallTime;
  Fastest largeTime;
  for (auto _ : state) {
    smallTime.take(timed(small));
    largeTime.take(timed(large));
  }
  state.counters["ratio"] = secondsOf(largeTime.time) / secondsOf(smallTime.time);
  state.counters["target"] = 2.5;
  state.counters["direction"] = -1;
}
BENCHMARK(twiceTheObservations)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
