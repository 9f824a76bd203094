#include "tessaryn/foundation/lzfse/entropy_tables.hpp"

#include <bit>
#include <cstddef>

namespace tessaryn::lzfse {
namespace {

unsigned log2Floor(std::uint32_t value) { return static_cast<unsigned>(std::bit_width(value)) - 1; }

/// The decoding step of one owned state.
struct StateStep {
  std::uint32_t nextBase;
  unsigned bits;
};

StateStep stepOf(std::uint32_t frequency, std::uint32_t j, std::uint32_t stateCount) {
  const std::uint32_t v = frequency + j;
  const unsigned k = log2Floor(stateCount) - log2Floor(v);
  return {(v << k) - stateCount, k};
}

// Cost of moving one state from or to a symbol, compared without floating point so that every
// machine makes the same choice: taking a state from a symbol of count c and frequency f costs about
// c / (f - 1/2) bits, giving one saves about c / (f + 1/2).
bool cheaperToShrink(std::uint64_t countA, std::uint64_t frequencyA, std::uint64_t countB, std::uint64_t frequencyB) {
  return countA * (2 * frequencyB - 1) < countB * (2 * frequencyA - 1);
}

bool betterToGrow(std::uint64_t countA, std::uint64_t frequencyA, std::uint64_t countB, std::uint64_t frequencyB) {
  return countA * (2 * frequencyB + 1) > countB * (2 * frequencyA + 1);
}

void shrinkCheapest(std::span<const std::uint32_t> counts, std::span<std::uint16_t> frequencies) {
  std::size_t chosen = frequencies.size();
  for (std::size_t symbol = 0; symbol < frequencies.size(); ++symbol) {
    if (frequencies[symbol] <= 1) continue;
    if (chosen == frequencies.size() ||
        cheaperToShrink(counts[symbol], frequencies[symbol], counts[chosen], frequencies[chosen])) {
      chosen = symbol;
    }
  }
  --frequencies[chosen];
}

void growBest(std::span<const std::uint32_t> counts, std::span<std::uint16_t> frequencies) {
  std::size_t chosen = frequencies.size();
  for (std::size_t symbol = 0; symbol < frequencies.size(); ++symbol) {
    if (counts[symbol] == 0) continue;
    if (chosen == frequencies.size() ||
        betterToGrow(counts[symbol], frequencies[symbol], counts[chosen], frequencies[chosen])) {
      chosen = symbol;
    }
  }
  ++frequencies[chosen];
}

}  // namespace

std::uint32_t frequencySum(std::span<const std::uint16_t> frequencies) {
  std::uint32_t sum = 0;
  for (const auto frequency : frequencies) sum += frequency;
  return sum;
}

void normalizeFrequencies(std::span<const std::uint32_t> counts, std::uint32_t stateCount,
                          std::span<std::uint16_t> frequencies) {
  std::uint64_t total = 0;
  for (const auto count : counts) total += count;
  std::int64_t sum = 0;
  for (std::size_t symbol = 0; symbol < counts.size(); ++symbol) {
    std::uint64_t scaled = 0;
    if (counts[symbol] > 0) {
      scaled = (2 * std::uint64_t{counts[symbol]} * stateCount + total) / (2 * total);
      if (scaled == 0) scaled = 1;
    }
    frequencies[symbol] = static_cast<std::uint16_t>(scaled);
    sum += static_cast<std::int64_t>(scaled);
  }
  if (total == 0) return;
  // Rounding leaves the sum at most one state per symbol away from the target.
  for (; sum > stateCount; --sum) shrinkCheapest(counts, frequencies);
  for (; sum < stateCount; ++sum) growBest(counts, frequencies);
}

void buildLiteralDecodeTable(std::span<const std::uint16_t> frequencies, std::uint32_t stateCount,
                             std::span<LiteralDecodeEntry> table) {
  const LiteralDecodeEntry sink{static_cast<std::uint16_t>(stateCount), 0, 0};
  std::uint32_t state = 0;
  for (std::size_t symbol = 0; symbol < frequencies.size(); ++symbol) {
    const std::uint32_t frequency = frequencies[symbol];
    for (std::uint32_t j = 0; j < frequency; ++j, ++state) {
      const auto step = stepOf(frequency, j, stateCount);
      table[state] = {static_cast<std::uint16_t>(step.nextBase), static_cast<std::uint8_t>(step.bits),
                      static_cast<std::uint8_t>(symbol)};
    }
  }
  for (; state <= stateCount; ++state) table[state] = sink;
}

void buildValueDecodeTable(std::span<const std::uint16_t> frequencies, std::uint32_t stateCount,
                           std::span<const std::uint8_t> extraBits, std::span<const std::uint32_t> bases,
                           std::span<ValueDecodeEntry> table) {
  const ValueDecodeEntry sink{0, 0, static_cast<std::uint16_t>(stateCount), sinkValue};
  std::uint32_t state = 0;
  for (std::size_t symbol = 0; symbol < frequencies.size(); ++symbol) {
    const std::uint32_t frequency = frequencies[symbol];
    for (std::uint32_t j = 0; j < frequency; ++j, ++state) {
      const auto step = stepOf(frequency, j, stateCount);
      table[state] = {static_cast<std::uint8_t>(step.bits + extraBits[symbol]), extraBits[symbol],
                      static_cast<std::uint16_t>(step.nextBase), bases[symbol]};
    }
  }
  for (; state <= stateCount; ++state) table[state] = sink;
}

void buildEncodeTable(std::span<const std::uint16_t> frequencies, std::uint32_t stateCount,
                      std::span<SymbolEncoding> table) {
  const unsigned stateBits = log2Floor(stateCount);
  std::int32_t start = 0;
  for (std::size_t symbol = 0; symbol < frequencies.size(); ++symbol) {
    const std::uint32_t frequency = frequencies[symbol];
    if (frequency == 0) {
      table[symbol] = {};
      continue;
    }
    const unsigned maxShift = stateBits - log2Floor(frequency);
    table[symbol] = {static_cast<std::uint16_t>(frequency << maxShift), static_cast<std::uint8_t>(maxShift),
                     start - static_cast<std::int32_t>(frequency)};
    start += static_cast<std::int32_t>(frequency);
  }
}

}  // namespace tessaryn::lzfse
