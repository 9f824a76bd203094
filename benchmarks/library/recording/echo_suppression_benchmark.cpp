#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tessaryn/library/recording/echo_suppressor.hpp"

namespace tessaryn {
namespace {

constexpr std::array vocabulary{"we",     "should", "ship",    "the",   "beta",     "on",     "monday", "budget",
                                "review", "later",  "numbers", "look",  "good",     "hiring", "plan",   "design",
                                "launch", "notes",  "action",  "items", "customer", "call",   "next",   "week"};

std::string sentence(std::mt19937& random, int words) {
  std::uniform_int_distribution<std::size_t> pick(0, vocabulary.size() - 1);
  std::string text;
  for (int index = 0; index < words; ++index) {
    if (index > 0) text += ' ';
    text += vocabulary[pick(random)];
  }
  return text;
}

/// A meeting of `passages` passages on each side, four seconds apart: every third passage of the
/// microphone repeats what the loudspeaker just said, the others are the user's own words.
std::vector<Segment> meetingOf(std::int64_t passages) {
  std::mt19937 random(7);
  std::vector<Segment> segments;
  for (std::int64_t index = 0; index < passages; ++index) {
    const double start = static_cast<double>(index) * 4.0;
    Segment other;
    other.speaker = speaker::Them{};
    other.start = start;
    other.end = start + 3.0;
    other.text = sentence(random, 14);
    Segment mine;
    mine.speaker = speaker::Me{};
    mine.start = start + 1.5;
    mine.end = start + 4.5;
    mine.text = index % 3 == 0 ? other.text : sentence(random, 12);
    segments.push_back(std::move(other));
    segments.push_back(std::move(mine));
  }
  return segments;
}

double secondsOf(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

void suppressEcho(benchmark::State& state) {
  const std::vector<Segment> segments = meetingOf(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(EchoSuppressor{}.suppress(segments));
  state.counters["passages"] = static_cast<double>(state.range(0));
}
BENCHMARK(suppressEcho)->Arg(3000)->Arg(6000)->Unit(benchmark::kMillisecond);

/// Twice the passages of a track take at most 2.3 times as long. The fastest run of each size
/// counts: the machine is shared, and other work only ever adds time.
void twiceThePassagesToSuppressEcho(benchmark::State& state) {
  const std::vector<Segment> small = meetingOf(3000);
  const std::vector<Segment> large = meetingOf(6000);
  auto smallTime = std::chrono::steady_clock::duration::max();
  auto largeTime = smallTime;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(EchoSuppressor{}.suppress(small));
    const auto middle = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(EchoSuppressor{}.suppress(large));
    largeTime = std::min(largeTime, std::chrono::steady_clock::now() - middle);
    smallTime = std::min(smallTime, middle - start);
  }
  state.counters["ratio"] = secondsOf(largeTime) / secondsOf(smallTime);
  state.counters["target"] = 2.3;
  state.counters["direction"] = -1;
}
BENCHMARK(twiceThePassagesToSuppressEcho)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace tessaryn
