#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// Fixed-width little-endian reads and writes at any alignment; the stream is little-endian on
// every machine.
namespace tessaryn::lzfse {

template <typename Word>
constexpr Word reversedBytes(Word word) {
  if constexpr (sizeof word == 2) return __builtin_bswap16(word);
  if constexpr (sizeof word == 4) return __builtin_bswap32(word);
  if constexpr (sizeof word == 8) return __builtin_bswap64(word);
}

template <typename Word>
inline Word loadLittle(const void* source) {
  Word word;
  std::memcpy(&word, source, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = reversedBytes(word);
  return word;
}

template <typename Word>
inline void storeLittle(void* target, Word word) {
  if constexpr (std::endian::native == std::endian::big) word = reversedBytes(word);
  std::memcpy(target, &word, sizeof word);
}

inline std::uint16_t load16(const void* source) { return loadLittle<std::uint16_t>(source); }
inline std::uint32_t load32(const void* source) { return loadLittle<std::uint32_t>(source); }
inline std::uint64_t load64(const void* source) { return loadLittle<std::uint64_t>(source); }

}  // namespace tessaryn::lzfse
