#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "tessaryn/activity/synthesis/daily_memory_synthesis.hpp"
#include "tessaryn/activity/synthesis/memory_synthesis.hpp"
#include "tessaryn/foundation/core/sha256.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"

// A day's facts through the memory synthesis with a model that answers at once: merging them all
// into one memory, and one slice of the daily cache, against decoding the request line that carries
// them. The model's fitting test is the byte budget of the local server and subscription back ends.
namespace tessaryn {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t promptBytes = 102400;
constexpr std::size_t sourceCount = 256;

ActivitySourceReference source(std::size_t index) {
  ActivitySourceReference reference;
  reference.id = "src-" + std::to_string(index);
  reference.kind = ActivitySourceReference::Kind::file;
  reference.appID = "com.apple.dt.Xcode";
  reference.title = "Sources/Release/Step" + std::to_string(index) + ".swift";
  reference.locator = "file:///Users/me/Release/Step" + std::to_string(index) + ".swift";
  return reference;
}

// The request line of a day with `count` facts, as "summarize-diary" reads it.
std::string dayLine(std::size_t count) {
  ActivityDiaryRequest request;
  request.id = "day-1767312000";
  request.revision = "r1";
  request.level = ActivityDiaryLevel::day;
  request.sourceReferences = std::vector<ActivitySourceReference>{};
  for (std::size_t index = 0; index < sourceCount; ++index) request.sourceReferences->push_back(source(index));
  for (std::size_t index = 0; index < count; ++index) {
    ActivityDiaryCandidate candidate;
    candidate.id = "fact-" + std::to_string(index);
    candidate.text = "Captured statement: The release build for step " + std::to_string(index) +
                     " failed because the signing identity was missing; the team decided to retry after lunch.";
    candidate.subject = "Release checklist \u00B7 document unverified";
    candidate.observedAt = Date::fromSecondsSince1970(1767312000 + static_cast<double>(index) * 10);
    candidate.lastObservedAt = candidate.observedAt + 90;
    candidate.workRole = index % 3 == 0 ? ActivityWorkRole::decision : ActivityWorkRole::report;
    candidate.sourceReferenceIDs =
        std::vector<std::string>{"src-" + std::to_string(index % sourceCount), "src-" + std::to_string(index % 7)};
    request.candidates.push_back(std::move(candidate));
  }
  return ActivityWire::encode(request);
}

// Made before any benchmark runs, so that no timing includes them.
const std::string smallLine = dayLine(4096);
const std::string largeLine = dayLine(8192);
const ActivityDiaryRequest smallRequest = TessarynJSON::decode<ActivityDiaryRequest>(smallLine);
const ActivityDiaryRequest largeRequest = TessarynJSON::decode<ActivityDiaryRequest>(largeLine);

const std::string& line(std::size_t count) { return count == 4096 ? smallLine : largeLine; }
const ActivityDiaryRequest& request(std::size_t count) { return count == 4096 ? smallRequest : largeRequest; }

const ActivityPromptFits fitsBudget = [](std::string_view prompt, std::stop_token) {
  return prompt.size() <= promptBytes;
};

// Answers at once with the same draft: 96 items citing every eighth node of a packet (those past
// its end are dropped as unresolved), so each stage keeps about one node in eight.
const ActivityMemoryGeneration instantModel = [](std::string_view, std::string_view, std::stop_token) {
  static const ActivityMemoryDraft draft = [] {
    ActivityMemoryDraft written{
        "Release work", "You worked on the release.", "The build failed twice.", {}, {}, {}, {}};
    for (std::size_t section = 0; section < 8; ++section) {
      ActivityMemorySection topic{"Topic " + std::to_string(section), {}};
      for (std::size_t item = 0; item < 12; ++item) {
        const std::size_t node = (section * 12 + item) * 8;
        topic.items.push_back(
            {"Step " + std::to_string(node) + " failed for want of a signing identity.", {"E" + std::to_string(node)}});
      }
      written.sections.push_back(std::move(topic));
    }
    return written;
  }();
  return draft;
};

const ActivityPacketDigest digest = [](std::string_view text) { return sha256Hex(text); };

double decodeSeconds(std::size_t count) {
  const auto start = Clock::now();
  benchmark::DoNotOptimize(TessarynJSON::decode<ActivityDiaryRequest>(line(count)));
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double mergeSeconds(std::size_t count) {
  const auto start = Clock::now();
  benchmark::DoNotOptimize(
      ActivityMemorySynthesis::synthesize(request(count), "Local model server", fitsBudget, instantModel, {}));
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double sliceSeconds(std::size_t count) {
  const auto start = Clock::now();
  benchmark::DoNotOptimize(ActivityMemorySynthesis::synthesizeDaily(request(count), "Local model server", digest,
                                                                    fitsBudget, instantModel, {}));
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void decodingTheRequest(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(TessarynJSON::decode<ActivityDiaryRequest>(line(count)));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line(count).size()));
}
BENCHMARK(decodingTheRequest)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

void mergingTheDay(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) mergeSeconds(count);
}
BENCHMARK(mergingTheDay)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

void oneDailySlice(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) sliceSeconds(count);
}
BENCHMARK(oneDailySlice)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

// The ratios, each side timed alternately in the same loop so that both see the same machine.
void reportRatio(benchmark::State& state, double measured, double target) {
  state.counters["ratio"] = measured;
  state.counters["target"] = target;
  state.counters["direction"] = -1;
}

void mergingTwiceTheFacts(benchmark::State& state) {
  double small = 0, large = 0;
  for (auto _ : state) {
    small += mergeSeconds(4096);
    large += mergeSeconds(8192);
  }
  reportRatio(state, large / small, 2.3);
}
BENCHMARK(mergingTwiceTheFacts)->Unit(benchmark::kMillisecond);

void sliceOfTwiceTheFacts(benchmark::State& state) {
  double small = 0, large = 0;
  for (auto _ : state) {
    small += sliceSeconds(4096);
    large += sliceSeconds(8192);
  }
  reportRatio(state, large / small, 2.3);
}
BENCHMARK(sliceOfTwiceTheFacts)->Unit(benchmark::kMillisecond);

void sliceAgainstDecoding(benchmark::State& state) {
  double decoding = 0, slice = 0;
  for (auto _ : state) {
    decoding += decodeSeconds(8192);
    slice += sliceSeconds(8192);
  }
  reportRatio(state, slice / decoding, 20);
}
BENCHMARK(sliceAgainstDecoding)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaryn

BENCHMARK_MAIN();
