#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace tessaryn::testing {

/// splitmix64: small, fast, and the same numbers from the same seed on every machine, so that a
/// generated input is the same in every run of a test or benchmark.
class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// Uniform in [0, bound).
  std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
  bool chance(unsigned percent) { return below(100) < percent; }
  /// In [0, bound), skewed towards the front, as word use is.
  std::size_t skewed(std::size_t bound) {
    const std::size_t a = below(bound);
    const std::size_t b = below(bound);
    return a < b ? a : b;
  }
  template <typename List>
  const auto& pick(const List& list) {
    return list[below(std::size(list))];
  }

 private:
  std::uint64_t state_;
};

}  // namespace tessaryn::testing
