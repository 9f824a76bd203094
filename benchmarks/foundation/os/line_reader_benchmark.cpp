// The line reader searches each byte for the newline once, so one line of the largest size costs
// about what the same bytes cost as many short lines. A reader that searched its whole buffer again
// after every 4096-byte read would scan about a gigabyte per megabyte of line instead.

#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "tessaryn/foundation/os/line_reader.hpp"

namespace tessaryn {
namespace {

constexpr std::size_t totalBytes = ActivityLineReader::largestLimit;
constexpr std::size_t shortLineBytes = 65536;

// An in-memory file holding `lineBytes`-byte lines that add up to `totalBytes`.
int inputOf(std::size_t lineBytes) {
  const int file = ::memfd_create("lines", MFD_CLOEXEC);
  if (file < 0) throw std::runtime_error("memfd_create");
  std::string line(lineBytes, 'x');
  line.push_back('\n');
  for (std::size_t written = 0; written < totalBytes; written += lineBytes) {
    if (::write(file, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      throw std::runtime_error("write");
    }
  }
  return file;
}

double secondsToReadAll(int file) {
  ::lseek(file, 0, SEEK_SET);
  const auto start = std::chrono::steady_clock::now();
  ActivityLineReader reader(file, ActivityLineReader::largestLimit);
  while (auto line = reader.readLine()) benchmark::DoNotOptimize(line->data());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LongestLineAgainstShortLines(benchmark::State& state) {
  const int longest = inputOf(totalBytes);
  const int shortLines = inputOf(shortLineBytes);
  double longSeconds = 0;
  double shortSeconds = 0;
  for (auto _ : state) {
    longSeconds += secondsToReadAll(longest);
    shortSeconds += secondsToReadAll(shortLines);
  }
  ::close(longest);
  ::close(shortLines);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * totalBytes * 2));
  state.counters["ratio"] = longSeconds / shortSeconds;
  state.counters["target"] = 10;
  state.counters["direction"] = -1;
}
BENCHMARK(BM_LongestLineAgainstShortLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaryn

BENCHMARK_MAIN();
