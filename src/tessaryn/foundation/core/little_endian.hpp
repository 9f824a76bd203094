#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tessaryn {

/// Unsigned integers stored least significant byte first, as binary file formats keep them, read and
/// written at any alignment on every machine.

template <typename Word>
constexpr Word reversedBytes(Word word) {
  if constexpr (sizeof word == 1) return word;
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

/// The integer at `offset` of `bytes`, which must hold it.
inline std::uint16_t loadLittleEndian16(std::string_view bytes, std::size_t offset) {
  return load16(bytes.data() + offset);
}

inline std::uint32_t loadLittleEndian32(std::string_view bytes, std::size_t offset) {
  return load32(bytes.data() + offset);
}

inline void appendLittleEndian16(std::string& bytes, std::uint16_t value) {
  char stored[sizeof value];
  storeLittle(stored, value);
  bytes.append(stored, sizeof stored);
}

inline void appendLittleEndian32(std::string& bytes, std::uint32_t value) {
  char stored[sizeof value];
  storeLittle(stored, value);
  bytes.append(stored, sizeof stored);
}

}  // namespace tessaryn
