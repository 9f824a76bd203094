// Collecting 2,000 Claude Code sessions of 100 KiB each (200 MB in all).
//
// - A first run that keeps chats in the store only is held to five times `jq -c .` over the same
//   files; the same run with notes is reported beside it.
// - A second run over the unchanged files is held to twenty times a `find` that stats them.
// - The peak memory a first run adds stays within four times the largest input plus 50 MiB, and so
//   does that of one session of 20 MiB collected with its note.
//
// Store, inputs and notes lie in /dev/shm when there is one, so that the disk does not decide the
// figures.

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
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/os/private_folders.hpp"
#include "tessaryn/foundation/os/temporary_folders.hpp"
#include "tessaryn/library/collection/agent_transcript_collector.hpp"

namespace tessaryn {
namespace {

using bench::peakGrowthMiBOf;
using bench::reportRatio;
using bench::secondsOf;
using bench::toolSeconds;

namespace fs = std::filesystem;

constexpr int sessionCount = 2000;
constexpr std::size_t sessionBytes = 100 * 1024;
constexpr std::size_t messageBytes = 900;

fs::path benchmarkBase() {
  const fs::path memory = "/dev/shm";
  std::error_code error;
  if (fs::is_directory(memory, error)) return memory;
  return privateTemporaryDirectory();
}

std::string messageText(int session, int line) {
  std::string text = fmt::format("Session {} message {}: ", session, line);
  while (text.size() < messageBytes) text += "refactor the parser, then run the tests again and read the log. ";
  text.resize(messageBytes);
  return text;
}

std::string sessionFile(int session) {
  const std::string id = fmt::format("session-{:04d}", session);
  std::string file;
  for (int line = 0; file.size() < sessionBytes; ++line) {
    const std::string role = line % 2 == 0 ? "user" : "assistant";
    file +=
        fmt::format(R"({{"sessionId":"{}","timestamp":"2024-05-01T12:00:00Z","message":{{"role":"{}","content":{}}}}})",
                    id, role, ActivityWire::encode(messageText(session, line)));
    file += '\n';
  }
  return file;
}

// The sessions, written once for all benchmarks and removed at exit.
class Sessions {
 public:
  Sessions() : root_(benchmarkBase() / temporaryFolderName("benchmark", Uuid::random())) {
    createPrivateFolder(root_);
    fs::create_directories(input());
    for (int session = 0; session < sessionCount; ++session) {
      const fs::path file = input() / fmt::format("project-{}", session % 20) / fmt::format("s{:04d}.jsonl", session);
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << sessionFile(session);
      files_.push_back(file.string());
      largest_ = std::max<std::uintmax_t>(largest_, fs::file_size(file));
    }
  }
  ~Sessions() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  Sessions(const Sessions&) = delete;
  Sessions& operator=(const Sessions&) = delete;

  fs::path input() const { return root_ / "projects"; }
  const std::vector<std::string>& files() const { return files_; }
  double largestMiB() const { return static_cast<double>(largest_) / (1024 * 1024); }

  // A fresh store and notes folder for one run.
  fs::path freshStore(const std::string& name) const {
    const fs::path store = root_ / name;
    std::error_code ignored;
    fs::remove_all(store, ignored);
    fs::create_directories(store / "notes");
    return store;
  }

 private:
  fs::path root_;
  std::vector<std::string> files_;
  std::uintmax_t largest_ = 0;
};

Sessions& sessions() {
  static Sessions written;
  return written;
}

double jqSeconds() {
  std::vector<std::string> arguments = {"-c", "."};
  arguments.insert(arguments.end(), sessions().files().begin(), sessions().files().end());
  return toolSeconds("/usr/bin/jq", arguments, sessions().input());
}

double findSeconds() {
  return toolSeconds("/usr/bin/find", {sessions().input().string(), "-type", "f", "-printf", "%s %T@\n"},
                     sessions().input());
}

AgentTranscriptSource sourceFor(const fs::path& store, bool notes) {
  return {.provider = AgentTranscriptProvider::claudeCode,
          .inputPath = sessions().input().string(),
          .destinationPath = notes ? (store / "notes").string() : "",
          .enabled = true,
          .storage = notes ? std::nullopt : std::optional(TranscriptStorageMode::tessarynOnly)};
}

AgentCollectionReport collectInto(const fs::path& store, bool notes) {
  AgentTranscriptCollector collector;
  AgentCollectionReport report = collector.collect(
      {.sources = {sourceFor(store, notes)}, .enabled = true, .intervalMinutes = 60}, store / "library");
  if (!report.errors.empty()) throw std::runtime_error(report.errors.front());
  return report;
}

void BM_FirstRunWithoutNotesAgainstJq(benchmark::State& state) {
  sessions();
  double seconds = 0;
  double peakGrowthMiB = 0;
  for (auto _ : state) {
    const fs::path store = sessions().freshStore("first");
    const double growth = peakGrowthMiBOf([&] { seconds += secondsOf([&] { collectInto(store, false); }); });
    peakGrowthMiB = std::max(peakGrowthMiB, growth);
  }
  const double jq = jqSeconds();
  const double perRun = seconds / static_cast<double>(state.iterations());
  state.counters["collectSeconds"] = perRun;
  state.counters["jqSeconds"] = jq;
  state.counters["peakGrowthMiB"] = peakGrowthMiB;
  reportRatio(state, perRun / jq, 5, -1);
}
BENCHMARK(BM_FirstRunWithoutNotesAgainstJq)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FirstRunPeakMemoryAgainstLargestInput(benchmark::State& state) {
  double peakGrowthMiB = 0;
  for (auto _ : state) {
    const fs::path store = sessions().freshStore("memory");
    peakGrowthMiB = std::max(peakGrowthMiB, peakGrowthMiBOf([&] { collectInto(store, true); }));
  }
  const double allowedMiB = 4 * sessions().largestMiB() + 50;
  state.counters["peakGrowthMiB"] = peakGrowthMiB;
  state.counters["allowedMiB"] = allowedMiB;
  reportRatio(state, peakGrowthMiB / allowedMiB, 1, -1);
}
BENCHMARK(BM_FirstRunPeakMemoryAgainstLargestInput)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FirstRunWithNotesAgainstJq(benchmark::State& state) {
  double seconds = 0;
  for (auto _ : state) {
    const fs::path store = sessions().freshStore("notes");
    seconds += secondsOf([&] { collectInto(store, true); });
  }
  const double perRun = seconds / static_cast<double>(state.iterations());
  state.counters["collectSeconds"] = perRun;
  state.counters["timesJq"] = perRun / jqSeconds();
}
BENCHMARK(BM_FirstRunWithNotesAgainstJq)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_UnchangedRunAgainstFind(benchmark::State& state) {
  const fs::path store = sessions().freshStore("unchanged");
  collectInto(store, true);
  double seconds = 0;
  for (auto _ : state) {
    seconds += secondsOf([&] {
      if (collectInto(store, true).unchanged != sessionCount) throw std::runtime_error("a session was not unchanged");
    });
  }
  const double perRun = seconds / static_cast<double>(state.iterations());
  const double find = findSeconds();
  state.counters["collectSeconds"] = perRun;
  state.counters["findSeconds"] = find;
  reportRatio(state, perRun / find, 20, -1);
}
BENCHMARK(BM_UnchangedRunAgainstFind)->Unit(benchmark::kMillisecond)->Iterations(3);

// One session of 20 MiB, collected with its note: the peak memory it adds, also as a multiple of its
// size. Its import, note and metadata refresh each hold the chat's text a few times at most.
void BM_LargeSessionPeakMemory(benchmark::State& state) {
  const fs::path store = sessions().freshStore("large");
  const fs::path input = store / "large-input";
  fs::create_directories(input);
  std::string file;
  for (int part = 0; file.size() < (std::size_t{20} << 20); ++part) file += sessionFile(part);
  std::ofstream(input / "large.jsonl", std::ios::binary) << file;
  double peakGrowthMiB = 0;
  for (auto _ : state) {
    fs::remove_all(store / "library");
    AgentTranscriptSource source = sourceFor(store, true);
    source.inputPath = input.string();
    const double growth = peakGrowthMiBOf([&] {
      AgentTranscriptCollector collector;
      const AgentCollectionReport report =
          collector.collect({.sources = {source}, .enabled = true, .intervalMinutes = 60}, store / "library");
      if (!report.errors.empty()) throw std::runtime_error(report.errors.front());
    });
    peakGrowthMiB = std::max(peakGrowthMiB, growth);
  }
  const double inputMiB = static_cast<double>(file.size()) / (1024 * 1024);
  const double allowedMiB = 4 * inputMiB + 50;
  state.counters["inputMiB"] = inputMiB;
  state.counters["peakGrowthMiB"] = peakGrowthMiB;
  state.counters["timesInput"] = peakGrowthMiB / inputMiB;
  state.counters["allowedMiB"] = allowedMiB;
  reportRatio(state, peakGrowthMiB / allowedMiB, 1, -1);
}
BENCHMARK(BM_LargeSessionPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace tessaryn

BENCHMARK_MAIN();
