// The activity store on a full folder: 3000 segments of 40 KiB each.
//
// A page and a retention pass that changes nothing read and decode every file, so they are held to
// four times the speed of `jq empty` parsing the same files. Saving a segment again lists the folder
// once and tests the folders above it once, so it is held to three times `du -s` of the folder.
//
// The folder lies in /dev/shm when there is one: on that memory file system a sync costs nothing, so
// the save is measured without its syncs. Elsewhere they count against it.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks/support/measures.hpp"
#include "benchmarks/support/yardstick_tools.hpp"
#include "tessaryn/activity/store/activity_store.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/private_folders.hpp"
#include "tessaryn/foundation/os/temporary_folders.hpp"

namespace tessaryn {
namespace {

using bench::reportRatio;
using bench::secondsOf;
using bench::toolSeconds;

namespace fs = std::filesystem;

constexpr int segmentCount = 3000;
constexpr std::size_t segmentBytes = std::size_t{40} * 1024;
constexpr std::int64_t roomyBudget = std::int64_t{1} << 40;
const Date now = Date::fromSecondsSince1970(1'700'000'000);

constexpr const char* words[] = {"quarterly", "revenue", "grew", "in",   "the", "third",   "quarter", "while",
                                 "costs",     "held",    "flat", "a",    "new", "plan",    "for",     "hiring",
                                 "review",    "draft",   "and",  "send", "to",  "finance", "by",      "Friday"};

std::string wordsOf(std::size_t characters, std::size_t seed) {
  std::string text;
  for (std::size_t index = seed; text.size() < characters; ++index) {
    text += words[index % std::size(words)];
    text += ' ';
  }
  text.resize(characters);
  return text;
}

ActivityObservation observationAt(Date timestamp, std::size_t seed) {
  auto observation = ActivityObservation::make(Uuid::random(), timestamp, "com.example.editor", "Editor",
                                               "Quarterly plan — " + wordsOf(40, seed), wordsOf(2000, seed));
  observation.captureMethod = ActivityCaptureMethod::accessibility;
  observation.mainTextCharacters = 1800;
  observation.navigationTextCharacters = 200;
  observation.windowID = "editor-window-" + std::to_string(seed % 7);
  observation.pipelineVersion = 3;
  ActivityInteraction interaction;
  interaction.id = Uuid::random();
  interaction.timestamp = timestamp;
  interaction.kind = ActivityInteraction::Kind::keyboardAction;
  interaction.target = "Document body";
  observation.interactions = std::vector{interaction};
  return observation;
}

// A segment that ended 20 s times `index` before `now`, all within the last day, encoded to exactly
// 40 KiB. None of its content expires at `now`, so a retention pass leaves it as it is.
ActivitySegment segmentNumber(int index) {
  const Date end = now - 20.0 * index;
  std::vector<ActivityObservation> observations;
  const auto encodedSize = [&] { return TessarynJSON::encode(ActivitySegment::make(Uuid(), observations)).size(); };
  while (encodedSize() < segmentBytes) {
    observations.push_back(observationAt(end - static_cast<double>(observations.size()), observations.size()));
  }
  // Text is ASCII here, so each character taken off the end of a text takes one byte off.
  for (auto last = observations.rbegin(); encodedSize() > segmentBytes; ++last) {
    const std::size_t excess = encodedSize() - segmentBytes;
    last->text.resize(last->text.size() - std::min(excess, last->text.size()));
  }
  return ActivitySegment::make(Uuid::random(), observations);
}

fs::path benchmarkBase() {
  fs::path memory = "/dev/shm";
  std::error_code error;
  if (fs::is_directory(memory, error)) return memory;
  return privateTemporaryDirectory();
}

// A private folder that is removed with everything in it when the object ends.
class ScratchFolder {
 public:
  ScratchFolder() : path_(benchmarkBase() / temporaryFolderName("benchmark", Uuid::random())) {
    createPrivateFolder(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The full store, written once for all benchmarks and removed at exit.
class FullStore {
 public:
  FullStore() : store_(root_.path(), roomyBudget) {
    createPrivateFolder(segments());
    for (int index = 0; index < segmentCount; ++index) {
      const auto segment = segmentNumber(index);
      const auto name = segment.id.text() + ".json";
      writeFileAtomically(segments() / name, TessarynJSON::encode(segment), {.mode = 0600, .sync = false});
      names_.push_back(name);
      if (index == 0) sample_ = segment;
    }
  }

  const ActivityStore& store() const { return store_; }
  fs::path segments() const { return root_.path() / "segments"; }
  const std::vector<std::string>& names() const { return names_; }
  const ActivitySegment& sample() const { return sample_; }

 private:
  ScratchFolder root_;
  ActivityStore store_;
  std::vector<std::string> names_;
  ActivitySegment sample_;
};

const FullStore& fullStore() {
  static const FullStore store;
  return store;
}

double jqSeconds() {
  const auto& full = fullStore();
  std::vector<std::string> arguments{"empty"};
  arguments.insert(arguments.end(), full.names().begin(), full.names().end());
  return toolSeconds("/usr/bin/jq", arguments, full.segments());
}

double duSeconds() {
  const auto& full = fullStore();
  return toolSeconds("/usr/bin/du", {"-s", full.segments().string()}, full.segments());
}

// The most memory this process has held so far, in MiB.
double peakMemoryMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

void BM_PageAgainstJqEmpty(benchmark::State& state) {
  const auto& full = fullStore();
  const double peakBefore = peakMemoryMiB();
  double storeSeconds = 0;
  double yardstickSeconds = 0;
  for (auto _ : state) {
    storeSeconds += secondsOf([&] { benchmark::DoNotOptimize(full.store().page(0, 50)); });
    yardstickSeconds += jqSeconds();
  }
  // The 3000 segments decoded would take well over 100 MiB; the page alone takes a few.
  state.counters["peakGrowthMiB"] = peakMemoryMiB() - peakBefore;
  reportRatio(state, yardstickSeconds / storeSeconds, 4, 1);
}
BENCHMARK(BM_PageAgainstJqEmpty)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UnchangedPruneAgainstJqEmpty(benchmark::State& state) {
  const auto& full = fullStore();
  double storeSeconds = 0;
  double yardstickSeconds = 0;
  for (auto _ : state) {
    storeSeconds += secondsOf([&] { full.store().prune(now); });
    yardstickSeconds += jqSeconds();
  }
  if (full.store().segmentFiles().size() != segmentCount) state.SkipWithError("the retention pass changed the store");
  reportRatio(state, yardstickSeconds / storeSeconds, 4, 1);
}
BENCHMARK(BM_UnchangedPruneAgainstJqEmpty)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveAgainAgainstDu(benchmark::State& state) {
  const auto& full = fullStore();
  double storeSeconds = 0;
  double yardstickSeconds = 0;
  for (auto _ : state) {
    storeSeconds += secondsOf([&] { full.store().saveSegment(full.sample()); });
    yardstickSeconds += duSeconds();
  }
  reportRatio(state, storeSeconds / yardstickSeconds, 3, -1);
}
BENCHMARK(BM_SaveAgainAgainstDu)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace tessaryn

BENCHMARK_MAIN();
