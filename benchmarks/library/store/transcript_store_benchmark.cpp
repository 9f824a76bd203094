// Listing a library of 5,000 transcripts of 120 passages each (about 27 KB a document).
//
// A warm listing finds every row in the cache, so it costs one small file read per transcript and
// is held to three times `cat` of the cache files. A cold listing (no cache) reads every document
// but builds only its row, so:
// - its peak memory above what the process held before stays below a tenth of the library's size
//   (it is measured first, before anything else has grown the heap);
// - what it allocates for each document does not grow with the passages: against a second library
//   of 200 transcripts with ten times the passages it may allocate at most one and a half times as
//   much per document, where loading each document whole allocates about ten times as much.
//
// The library lies in /dev/shm when there is one, so that the disk does not decide the figures.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks/support/measures.hpp"
#include "benchmarks/support/yardstick_tools.hpp"
#include "tessaryn/foundation/os/private_folders.hpp"
#include "tessaryn/foundation/os/temporary_folders.hpp"
#include "tessaryn/library/store/json_file_store.hpp"

// Every allocation of the process is counted, to show what a listing builds.
std::atomic<std::uint64_t> allocations{0};

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// The replacement pair above is matched; the compiler sees only a free of what "new" returned.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace tessaryn {
namespace {

using bench::peakGrowthMiBOf;
using bench::reportRatio;
using bench::secondsOf;
using bench::toolSeconds;

namespace fs = std::filesystem;

constexpr int transcriptCount = 5000;
constexpr int passagesPerTranscript = 120;
constexpr int heavyTranscriptCount = 200;
constexpr int heavyPassagesPerTranscript = 1200;
const Date nine = Date::fromSecondsSince1970(1'714'554'000);

constexpr const char* words[] = {"the",  "budget", "for", "next",   "quarter", "needs", "one",     "more",
                                 "pass", "before", "we",  "send",   "it",      "to",    "finance", "and",
                                 "then", "review", "the", "hiring", "plan",    "with",  "Ada",     "today"};

std::string sentence(int seed) {
  std::string text;
  for (int index = seed; text.size() < 80; ++index) {
    text += words[index % std::size(words)];
    text += ' ';
  }
  return text;
}

Transcript transcriptNumber(int number, int passages) {
  Transcript transcript;
  transcript.id = Uuid::random();
  transcript.title = "Weekly sync " + std::to_string(number);
  transcript.startedAt = nine - 3600.0 * number;
  transcript.endedAt = transcript.startedAt + 1800;
  transcript.createdAt = transcript.startedAt;
  transcript.updatedAt = transcript.startedAt + 1900;
  for (int index = 0; index < passages; ++index) {
    Segment passage;
    passage.speaker = index % 2 == 0 ? Speaker(speaker::Me{}) : Speaker(speaker::Them{});
    passage.start = index * 15.0;
    passage.end = passage.start + 14.5;
    passage.text = sentence(number + index);
    passage.confidence = 0.875;
    transcript.segments.push_back(std::move(passage));
  }
  transcript.tracks = {TrackInfo{TrackKind::microphone, "mic.wav", 1800, 0}};
  return transcript;
}

fs::path benchmarkBase() {
  const fs::path memory = "/dev/shm";
  std::error_code error;
  if (fs::is_directory(memory, error)) return memory;
  return privateTemporaryDirectory();
}

// A library, written once for all benchmarks and removed at exit.
class FullLibrary {
 public:
  FullLibrary(int transcripts, int passages)
      : root_(benchmarkBase() / temporaryFolderName("benchmark", Uuid::random())), store_(root_) {
    createPrivateFolder(root_);
    for (int number = 0; number < transcripts; ++number) {
      const Transcript transcript = transcriptNumber(number, passages);
      store_.save(transcript);
      ids_.push_back(transcript.id);
    }
  }
  ~FullLibrary() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  FullLibrary(const FullLibrary&) = delete;
  FullLibrary& operator=(const FullLibrary&) = delete;

  JSONFileStore& store() { return store_; }
  const std::vector<Uuid>& ids() const { return ids_; }

  std::vector<std::string> cacheNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(store_.summariesDirectory())) {
      names.push_back(entry.path().filename());
    }
    return names;
  }

  double documentMiB() const {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::directory_iterator(store_.transcriptsDirectory())) bytes += entry.file_size();
    return static_cast<double>(bytes) / (1024 * 1024);
  }

 private:
  fs::path root_;
  JSONFileStore store_;
  std::vector<Uuid> ids_;
};

FullLibrary& fullLibrary() {
  static FullLibrary library(transcriptCount, passagesPerTranscript);
  return library;
}

FullLibrary& heavyLibrary() {
  static FullLibrary library(heavyTranscriptCount, heavyPassagesPerTranscript);
  return library;
}

// What one run of `work` allocates, and how long it takes.
struct Cost {
  double seconds = 0;
  std::uint64_t allocations = 0;
};

Cost costOf(const std::function<void()>& work) {
  const std::uint64_t before = allocations.load();
  const double seconds = secondsOf(work);
  return {seconds, allocations.load() - before};
}

void coldList(FullLibrary& library) {
  fs::remove_all(library.store().summariesDirectory());
  benchmark::DoNotOptimize(library.store().list());
}

void loadEveryDocument(FullLibrary& library) {
  for (const Uuid& id : library.ids()) benchmark::DoNotOptimize(library.store().load(id));
}

void BM_ColdListPeakMemoryAgainstTheLibrary(benchmark::State& state) {
  auto& library = fullLibrary();
  double peakGrowthMiB = 0;
  double seconds = 0;
  for (auto _ : state) {
    const double growth = peakGrowthMiBOf([&] { seconds += secondsOf([&] { coldList(library); }); });
    peakGrowthMiB = std::max(peakGrowthMiB, growth);
  }
  state.counters["listSeconds"] = seconds / static_cast<double>(state.iterations());
  state.counters["libraryMiB"] = library.documentMiB();
  state.counters["peakGrowthMiB"] = peakGrowthMiB;
  reportRatio(state, peakGrowthMiB / library.documentMiB(), 0.1, -1);
}
BENCHMARK(BM_ColdListPeakMemoryAgainstTheLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ColdListAllocationsAgainstTenTimesThePassages(benchmark::State& state) {
  auto& light = fullLibrary();
  auto& heavy = heavyLibrary();
  Cost lightList;
  Cost heavyList;
  Cost lightLoad;
  Cost heavyLoad;
  for (auto _ : state) {
    lightList = costOf([&] { coldList(light); });
    heavyList = costOf([&] { coldList(heavy); });
    lightLoad = costOf([&] { loadEveryDocument(light); });
    heavyLoad = costOf([&] { loadEveryDocument(heavy); });
  }
  const auto perDocument = [](const Cost& cost, int documents) {
    return static_cast<double>(cost.allocations) / documents;
  };
  state.counters["listAllocationsPerDocument"] = perDocument(lightList, transcriptCount);
  state.counters["loadAllocationsPerDocument"] = perDocument(lightLoad, transcriptCount);
  state.counters["loadGrowth"] = perDocument(heavyLoad, heavyTranscriptCount) / perDocument(lightLoad, transcriptCount);
  state.counters["listSeconds"] = lightList.seconds;
  state.counters["loadSeconds"] = lightLoad.seconds;
  reportRatio(state, perDocument(heavyList, heavyTranscriptCount) / perDocument(lightList, transcriptCount), 1.5, -1);
}
BENCHMARK(BM_ColdListAllocationsAgainstTenTimesThePassages)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WarmListAgainstCatOfTheCache(benchmark::State& state) {
  auto& library = fullLibrary();
  library.store().list();
  const auto names = library.cacheNames();
  if (names.size() != transcriptCount) state.SkipWithError("the cache is not complete");
  double listSeconds = 0;
  double yardstickSeconds = 0;
  for (auto _ : state) {
    listSeconds += secondsOf([&] { benchmark::DoNotOptimize(library.store().list()); });
    yardstickSeconds += toolSeconds("/bin/cat", names, library.store().summariesDirectory());
  }
  reportRatio(state, listSeconds / yardstickSeconds, 3, -1);
}
BENCHMARK(BM_WarmListAgainstCatOfTheCache)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace tessaryn

BENCHMARK_MAIN();
