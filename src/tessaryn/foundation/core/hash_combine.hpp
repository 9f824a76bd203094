#pragma once

#include <cstddef>
#include <functional>

namespace tessaryn {

/// Mixes the hash of `value` into `seed`, so that a record's hash depends on each field and on
/// their order. For in-memory hash tables only: the result differs between builds and is never stored.
template <class T>
void hashCombine(std::size_t& seed, const T& value) {
  constexpr std::size_t golden = static_cast<std::size_t>(0x9e3779b97f4a7c15ULL);
  seed ^= std::hash<T>{}(value) + golden + (seed << 6) + (seed >> 2);
}

/// The hash of several fields, combined in the order given.
template <class... T>
std::size_t hashOfFields(const T&... fields) {
  std::size_t seed = 0;
  (hashCombine(seed, fields), ...);
  return seed;
}

}  // namespace tessaryn
