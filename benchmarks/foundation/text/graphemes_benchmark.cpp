#include <benchmark/benchmark.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <chrono>
#include <string>

#include "tessaryn/foundation/text/graphemes.hpp"

namespace {

// Latin text as people write it: letters with precomposed accents, punctuation, spaces and line
// breaks, about 64 KB.
std::string latinText() {
  const std::string paragraph =
      "Le comit\xC3\xA9 a d\xC3\xA9"
      "cid\xC3\xA9 de reporter la r\xC3\xA9union \xC3\xA0 jeudi. "
      "Die \xC3\x9C"
      "berpr\xC3\xBC"
      "fung der Ergebnisse dauert l\xC3\xA4nger als erwartet, "
      "weil das Messger\xC3\xA4t ausgefallen ist.\r\n"
      "El a\xC3\xB1o pasado la migraci\xC3\xB3n funcion\xC3\xB3 sin problemas; "
      "the build passed after the cache was cleared (see PR-1234).\n";
  std::string text;
  while (text.size() < 64 * 1024) text += paragraph;
  return text;
}

const std::string& latin() {
  static const std::string text = latinText();
  return text;
}

/// Counts characters with a plain ICU character break iterator, opened once, given each text.
class PlainIterator {
 public:
  PlainIterator() {
    UErrorCode status = U_ZERO_ERROR;
    iterator_ = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  }
  ~PlainIterator() {
    ubrk_close(iterator_);
    utext_close(&text_);
  }

  std::size_t count(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    utext_openUTF8(&text_, text.data(), static_cast<int64_t>(text.size()), &status);
    ubrk_setUText(iterator_, &text_, &status);
    std::size_t characters = 0;
    while (ubrk_next(iterator_) != UBRK_DONE) ++characters;
    return characters;
  }

 private:
  UBreakIterator* iterator_ = nullptr;
  UText text_ = UTEXT_INITIALIZER;
};

void characterCountOfLatinText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tessaryn::characterCount(latin()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * latin().size()));
}
BENCHMARK(characterCountOfLatinText);

void plainIteratorOnLatinText(benchmark::State& state) {
  PlainIterator iterator;
  for (auto _ : state) benchmark::DoNotOptimize(iterator.count(latin()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * latin().size()));
}
BENCHMARK(plainIteratorOnLatinText);

/// Both counts timed side by side on the same text; the ratio is the iterator's time over ours.
void characterCountAgainstPlainIterator(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  PlainIterator iterator;
  Clock::duration ours{};
  Clock::duration plain{};
  for (auto _ : state) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(tessaryn::characterCount(latin()));
    const auto middle = Clock::now();
    benchmark::DoNotOptimize(iterator.count(latin()));
    const auto end = Clock::now();
    ours += middle - start;
    plain += end - middle;
  }
  if (tessaryn::characterCount(latin()) != iterator.count(latin())) state.SkipWithError("The counts differ.");
  state.counters["ratio"] = std::chrono::duration<double>(plain) / std::chrono::duration<double>(ours);
  state.counters["target"] = 10;
  state.counters["direction"] = 1;
}
BENCHMARK(characterCountAgainstPlainIterator);

}  // namespace

BENCHMARK_MAIN();
