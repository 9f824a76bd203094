#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

#include "chat_corpus.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"

namespace tessaryn {
namespace {

constexpr std::size_t corpusSize = std::size_t{64} << 20;
/// Whole lines of the corpus within 1 KiB: two short messages.
constexpr std::size_t shortMessageSize = 1024;
constexpr int zlibLevel = 6;

// Yardsticks against zlib at level 6 on the same input.
constexpr double sizeTarget = 1.08;               // compressed size, at most
constexpr double compressionSpeedTarget = 2.5;    // at least
constexpr double decompressionSpeedTarget = 1.5;  // at least

const std::string& corpus() {
  static const std::string text = bench::chatCorpus(corpusSize);
  return text;
}

std::string zlibCompress(const std::string& input) {
  uLongf size = compressBound(static_cast<uLong>(input.size()));
  std::string output(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(output.data()), &size, reinterpret_cast<const Bytef*>(input.data()),
                static_cast<uLong>(input.size()), zlibLevel) != Z_OK) {
    throw std::runtime_error("zlib compression failed");
  }
  output.resize(size);
  return output;
}

std::string zlibDecompress(const std::string& input, std::size_t outputSize) {
  std::string output(outputSize, '\0');
  uLongf size = static_cast<uLongf>(outputSize);
  if (uncompress(reinterpret_cast<Bytef*>(output.data()), &size, reinterpret_cast<const Bytef*>(input.data()),
                 static_cast<uLong>(input.size())) != Z_OK) {
    throw std::runtime_error("zlib decompression failed");
  }
  return output;
}

const std::string& lzfseCompressed() {
  static const std::string stream = lzfseEncode(corpus());
  return stream;
}

const std::string& zlibCompressed() {
  static const std::string stream = zlibCompress(corpus());
  return stream;
}

void setYardstick(benchmark::State& state, double ratio, double target, int direction) {
  state.counters["ratio"] = ratio;
  state.counters["target"] = target;
  state.counters["direction"] = direction;
}

/// Seconds of one call.
template <typename Body>
double timed(Body&& body) {
  const auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void LzfseEncode(benchmark::State& state) {
  const auto& input = corpus();
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string stream = lzfseEncode(input);
    size = stream.size();
    benchmark::DoNotOptimize(stream.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.counters["compressed"] = static_cast<double>(size);
}
BENCHMARK(LzfseEncode)->Unit(benchmark::kMillisecond);

void LzfseDecode(benchmark::State& state) {
  const auto& input = corpus();
  const auto& stream = lzfseCompressed();
  for (auto _ : state) {
    const std::string output = lzfseDecode(stream, input.size());
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(LzfseDecode)->Unit(benchmark::kMillisecond);

// A few short chat messages, as a note snapshot or a small frame holds: what each call costs before any
// input is read shows here, where the large corpus hides it.
void LzfseEncodeShortMessage(benchmark::State& state) {
  const std::string message = bench::chatCorpus(shortMessageSize);
  for (auto _ : state) {
    const std::string stream = lzfseEncode(message);
    benchmark::DoNotOptimize(stream.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["input"] = static_cast<double>(message.size());
}
BENCHMARK(LzfseEncodeShortMessage)->Unit(benchmark::kMicrosecond);

void CompressedSizeVersusZlib6(benchmark::State& state) {
  const auto& input = corpus();
  for (auto _ : state) benchmark::DoNotOptimize(lzfseCompressed().size());
  if (lzfseDecode(lzfseCompressed(), input.size()) != input) state.SkipWithError("round trip failed");
  const double ratio = static_cast<double>(lzfseCompressed().size()) / static_cast<double>(zlibCompressed().size());
  state.counters["lzfse"] = static_cast<double>(lzfseCompressed().size());
  state.counters["zlib"] = static_cast<double>(zlibCompressed().size());
  state.counters["input"] = static_cast<double>(input.size());
  setYardstick(state, ratio, sizeTarget, -1);
}
BENCHMARK(CompressedSizeVersusZlib6)->Iterations(1)->Unit(benchmark::kMillisecond);

// The speed ratios take the best of a few runs of each side, taken in turn.
void CompressionSpeedVersusZlib6(benchmark::State& state) {
  const auto& input = corpus();
  double zlibBest = 1e9;
  double lzfseBest = 1e9;
  for (auto _ : state) {
    zlibBest = std::min(zlibBest, timed([&] { benchmark::DoNotOptimize(zlibCompress(input).size()); }));
    lzfseBest = std::min(lzfseBest, timed([&] { benchmark::DoNotOptimize(lzfseEncode(input).size()); }));
  }
  state.counters["zlib_MBps"] = static_cast<double>(input.size()) / zlibBest / 1e6;
  state.counters["lzfse_MBps"] = static_cast<double>(input.size()) / lzfseBest / 1e6;
  setYardstick(state, zlibBest / lzfseBest, compressionSpeedTarget, 1);
}
BENCHMARK(CompressionSpeedVersusZlib6)->Iterations(3)->Unit(benchmark::kMillisecond);

void DecompressionSpeedVersusZlib(benchmark::State& state) {
  const auto& input = corpus();
  const auto& lzfse = lzfseCompressed();
  const auto& zlib = zlibCompressed();
  double zlibBest = 1e9;
  double lzfseBest = 1e9;
  for (auto _ : state) {
    zlibBest = std::min(zlibBest, timed([&] { benchmark::DoNotOptimize(zlibDecompress(zlib, input.size()).size()); }));
    lzfseBest = std::min(lzfseBest, timed([&] { benchmark::DoNotOptimize(lzfseDecode(lzfse, input.size()).size()); }));
  }
  state.counters["zlib_MBps"] = static_cast<double>(input.size()) / zlibBest / 1e6;
  state.counters["lzfse_MBps"] = static_cast<double>(input.size()) / lzfseBest / 1e6;
  setYardstick(state, zlibBest / lzfseBest, decompressionSpeedTarget, 1);
}
BENCHMARK(DecompressionSpeedVersusZlib)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaryn

BENCHMARK_MAIN();
