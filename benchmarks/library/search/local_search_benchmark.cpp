// One transcript search through the add-on, from the start of its Node.js process to the decoded
// response, against a bare Node.js script that opens the same index and runs the same keyword query
// with the search package directly. The ratio is the add-on's time over the bare script's.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/library/npm_test_packages.hpp"
#include "support/library/search_store_fixture.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/os/child_process.hpp"
#include "tessaryn/library/search/local_search_runtime.hpp"

namespace tessaryn {
namespace {

namespace fs = std::filesystem;

constexpr int transcriptCount = 200;
constexpr int passagesPerTranscript = 100;  // 20,000 passages in all.
constexpr int wordsPerPassage = 24;
constexpr std::int64_t hitLimit = 10;
constexpr int yardstickRuns = 7;
constexpr std::string_view query = "kangaroo";

constexpr std::string_view vocabulary[] = {"meeting", "budget", "roadmap", "customer", "release", "design",
                                           "review",  "launch", "metrics", "hiring",   "travel",  "invoice",
                                           "backlog", "sprint", "outage",  "contract", "pricing", "support"};

// The bare script: the same package, the same index, the same query and limit, nothing else.
constexpr std::string_view bareScript = R"js(
import { pathToFileURL } from 'node:url';
const [modulePath, database, passages, query, limit] = process.argv.slice(2);
const { createStore } = await import(pathToFileURL(`${modulePath}/node_modules/@tobilu/qmd/dist/index.js`).href);
const store = await createStore({ dbPath: database, config: { collections: {
  text: { path: passages, pattern: '**/*-text.md' }, tools: { path: passages, pattern: '**/*-tool.md' } } } });
const results = await store.searchLex(query, { limit: Number(limit), collection: ['text'] });
process.stdout.write(JSON.stringify(results.map((result) => result.filepath)));
await store.close();
)js";

std::string passageText(std::mt19937& random, int index) {
  std::string text;
  for (int word = 0; word < wordsPerPassage; ++word) {
    if (!text.empty()) text += ' ';
    text += vocabulary[random() % std::size(vocabulary)];
  }
  // One passage in fifty mentions the query word, behind an emoji.
  if (index % 50 == 0) text += " 🦘 kangaroo";
  return text;
}

struct SearchBench {
  testing::TemporaryFolder folder{"search-bench"};
  LocalSearchRuntime::Context context = testing::installedSearchContext(folder.path());
  fs::path script = folder / "bare.mjs";

  SearchBench() {
    std::mt19937 random(7);
    for (int number = 0; number < transcriptCount; ++number) {
      std::vector<std::string> passages;
      for (int index = 0; index < passagesPerTranscript; ++index) passages.push_back(passageText(random, index));
      testing::storeTranscript(
          context.storeRoot, testing::transcriptOfPassages(Uuid::random(), "Call " + std::to_string(number), passages));
    }
    LocalSearchRuntime::run("index", {}, context);
    testing::writeFixtureFile(script, std::string(bareScript));
  }

  TranscriptSearchResponse search() const {
    TranscriptSearchQuery search;
    search.query = std::string(query);
    search.scope = "all";
    search.limit = hitLimit;
    return LocalSearchRuntime::search(search, context);
  }

  // The runner waits on the child's process descriptor; nothing polls.
  double bareSeconds() const {
    ChildCommand command;
    const auto& packages = testing::NpmTestPackages::installed();
    command.executable = packages.node();
    command.arguments = {script.string(),
                         *context.config.modulePath,
                         (context.storeRoot / "search/index.sqlite").string(),
                         (context.storeRoot / "search/passages").string(),
                         std::string(query),
                         std::to_string(hitLimit)};
    command.environment = context.environment.variables();
    const auto start = std::chrono::steady_clock::now();
    const ChildProcessResult result = runChildProcess(command, {}, Deadline::after(120));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!result.succeeded() || result.output.size() < 3) throw std::runtime_error("the bare search failed");
    return seconds;
  }

  double medianBareSeconds() const {
    std::vector<double> runs;
    for (int run = 0; run < yardstickRuns; ++run) runs.push_back(bareSeconds());
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
  }
};

void searchTwentyThousandPassages(benchmark::State& state) {
  static const SearchBench bench;
  const double bare = bench.medianBareSeconds();
  std::vector<double> runs;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const TranscriptSearchResponse response = bench.search();
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (response.results.size() != static_cast<std::size_t>(hitLimit)) state.SkipWithError("too few hits");
    benchmark::DoNotOptimize(response);
  }
  std::sort(runs.begin(), runs.end());
  const double ours = runs[runs.size() / 2];
  state.counters["addon_ms"] = ours * 1000;
  state.counters["bare_node_ms"] = bare * 1000;
  state.counters["ratio"] = ours / bare;
  state.counters["target"] = 1.5;
  state.counters["direction"] = -1;
}
BENCHMARK(searchTwentyThousandPassages)
    ->Name("LocalSearch/Search20000Passages")
    ->Iterations(7)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaryn

int main(int argc, char** argv) {
  ::setenv("TESSARYN_SOURCE_DIR", TESSARYN_BENCH_SOURCE_DIR, 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
