// The storage scan over a library of 100,000 files: 1,000 imported chats of 100 originals each,
// a tenth of them copies of another.
//
// - The scan without options is held to three times `du -s` over the same folder.
// - The scan that also finds identical originals is held to one and a half times `jdupes -r -q -m`.
//
// The library lies in /dev/shm when there is one, so that the disk does not decide the figures.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks/support/measures.hpp"
#include "benchmarks/support/yardstick_tools.hpp"
#include "tessaryn/foundation/core/describe.hpp"
#include "tessaryn/foundation/core/uuid.hpp"
#include "tessaryn/foundation/os/private_folders.hpp"
#include "tessaryn/foundation/os/temporary_folders.hpp"
#include "tessaryn/library/maintenance/report/transcript_storage_scan.hpp"

namespace tessaryn {
namespace {

using bench::reportRatio;
using bench::secondsOf;
using bench::toolSeconds;

namespace fs = std::filesystem;

constexpr int chatCount = 1000;
constexpr int originalsPerChat = 100;
constexpr int copyEvery = 10;

fs::path benchmarkBase() {
  const fs::path memory = "/dev/shm";
  std::error_code error;
  if (fs::is_directory(memory, error)) return memory;
  return privateTemporaryDirectory();
}

// An original of 1 to 4 KiB whose bytes depend on `seed` alone.
std::string originalBytes(int seed) {
  std::string bytes = fmt::format("{{\"conversation\":{},\"text\":\"", seed);
  const std::size_t length = 1024 + static_cast<std::size_t>(seed % 3072);
  while (bytes.size() < length) bytes += fmt::format("message {} of the session, ", seed);
  bytes.resize(length);
  return bytes;
}

class Library {
 public:
  Library() : root_(benchmarkBase() / temporaryFolderName("benchmark", Uuid::random())) {
    createPrivateFolder(root_);
    int seed = 0;
    for (int chat = 0; chat < chatCount; ++chat) {
      const fs::path folder = store() / "agent-imports" / Uuid::random().text();
      fs::create_directories(folder);
      for (int original = 0; original < originalsPerChat; ++original, ++seed) {
        // Every tenth original repeats the one before it, in another chat when it is the first.
        const int content = seed % copyEvery == copyEvery - 1 ? seed - 1 : seed;
        std::ofstream(folder / (Uuid::random().text() + ".source"), std::ios::binary) << originalBytes(content);
      }
    }
  }
  ~Library() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  fs::path store() const { return root_ / "store"; }

 private:
  fs::path root_;
};

Library& library() {
  static Library written;
  return written;
}

TranscriptStorageReport scanOnce(const TranscriptStorageOptions& options) {
  AppConfig config;
  config.storePath = library().store().string();
  return scanTranscriptStorage(config, {}, options);
}

void BM_ScanAgainstDu(benchmark::State& state) {
  library();
  double seconds = 0;
  for (auto _ : state) {
    seconds += secondsOf([] {
      if (scanOnce({}).buckets.empty()) throw std::runtime_error("the scan found no file");
    });
  }
  const double perRun = seconds / static_cast<double>(state.iterations());
  const double du = toolSeconds("/usr/bin/du", {"-s", library().store().string()}, library().store());
  state.counters["scanSeconds"] = perRun;
  state.counters["duSeconds"] = du;
  reportRatio(state, perRun / du, 3, -1);
}
BENCHMARK(BM_ScanAgainstDu)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DuplicatesAgainstJdupes(benchmark::State& state) {
  library();
  double seconds = 0;
  for (auto _ : state) {
    seconds += secondsOf([] {
      TranscriptStorageOptions options;
      options.duplicateSources = true;
      const auto report = scanOnce(options);
      if (report.duplicateFiles != chatCount * originalsPerChat / copyEvery)
        throw std::runtime_error(fmt::format("{} copies found", report.duplicateFiles));
    });
  }
  const double perRun = seconds / static_cast<double>(state.iterations());
  // jdupes ends with 1 when it found duplicates.
  const double jdupes =
      toolSeconds("/usr/bin/jdupes", {"-r", "-q", "-m", library().store().string()}, library().store(), 1);
  state.counters["scanSeconds"] = perRun;
  state.counters["jdupesSeconds"] = jdupes;
  reportRatio(state, perRun / jdupes, 1.5, -1);
}
BENCHMARK(BM_DuplicatesAgainstJdupes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tessaryn

BENCHMARK_MAIN();
