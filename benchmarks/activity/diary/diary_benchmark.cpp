#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "tessaryn/activity/diary/diary.hpp"

// A day's diary facts merged and chosen as a source-based diary keeps them: every statement is seen
// in several segments, so most facts merge into an earlier sighting, and the rest are more than a
// diary keeps, so the selection ranks them all.
namespace tessaryn {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t sightingsPerStatement = 4;
constexpr std::size_t statementsPerDocument = 16;

std::vector<ActivityDiaryFact> dayFacts(std::size_t count) {
  const std::size_t statements = count / sightingsPerStatement;
  std::vector<ActivityDiaryFact> facts;
  facts.reserve(count);
  for (std::size_t index = 0; index < count; ++index) {
    const std::size_t statement = index % statements;
    ActivityDiaryFact fact;
    fact.id = "fact-" + std::to_string(index);
    fact.subject = "Release checklist " + std::to_string(statement / statementsPerDocument);
    fact.observedAt = Date::fromSecondsSince1970(1767312000 + static_cast<double>(index) * 10);
    fact.periodIDs = {Uuid::random()};
    fact.observationIDs = {Uuid::random()};
    fact.sourceDocumentID = "file:///home/me/release/step" + std::to_string(statement / statementsPerDocument) + ".md";
    fact.sourceReferenceIDs = {"src-" + std::to_string(statement / statementsPerDocument)};
    if (statement % 5 == 0) {
      fact.evidenceBasis = ActivityEvidenceBasis::observedInteraction;
      fact.id = "click-" + std::to_string(statement);
      fact.text = "Activation attempt: Publish step " + std::to_string(statement);
      fact.workRole = ActivityWorkRole::attempt;
    } else {
      fact.evidenceBasis = ActivityEvidenceBasis::visibleMaterial;
      fact.text = "Captured statement: The release build for step " + std::to_string(statement) +
                  " failed because the signing identity was missing.";
      fact.workRole = statement % 3 == 0 ? ActivityWorkRole::decision : ActivityWorkRole::report;
    }
    facts.push_back(std::move(fact));
  }
  return facts;
}

// Made before any benchmark runs, so that no timing includes them.
const std::vector<ActivityDiaryFact> smallDay = dayFacts(4096);
const std::vector<ActivityDiaryFact> largeDay = dayFacts(8192);

const std::vector<ActivityDiaryFact>& day(std::size_t count) { return count == 4096 ? smallDay : largeDay; }

double mergeSeconds(std::size_t count) {
  const auto start = Clock::now();
  benchmark::DoNotOptimize(ActivityDiary::mergedFacts(day(count), ActivityDiary::sourceBasedFactLimit));
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void mergingTheFacts(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) mergeSeconds(count);
}
BENCHMARK(mergingTheFacts)->Arg(4096)->Arg(8192)->Unit(benchmark::kMillisecond);

// Both sizes timed alternately in the same loop, so that both see the same machine.
void mergingTwiceTheFacts(benchmark::State& state) {
  double small = 0, large = 0;
  for (auto _ : state) {
    small += mergeSeconds(4096);
    large += mergeSeconds(8192);
  }
  state.counters["ratio"] = large / small;
  state.counters["target"] = 2.3;
  state.counters["direction"] = -1;
}
BENCHMARK(mergingTwiceTheFacts)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaryn

BENCHMARK_MAIN();
