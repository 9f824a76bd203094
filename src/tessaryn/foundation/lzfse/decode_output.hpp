#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "tessaryn/foundation/lzfse/large_pages.hpp"

// The decoder writes into one buffer with slack after its end, so that literal and match copies may
// run in whole 16-byte steps and overshoot what they were asked for. The buffer grows block by block
// rather than trusting the declared sizes of blocks it has not decoded yet.
namespace tessaryn::lzfse {

class DecodeOutput {
 public:
  /// Room past the end for the overshoot of one copy, with margin.
  static constexpr std::size_t slack = 64;

  /// `size` is what the block headers declare, and `initialRoom` what to set aside before any block
  /// has shown that its declared output is real.
  DecodeOutput(std::size_t size, std::size_t initialRoom) : size_(size) { growTo(std::min(size, initialRoom) + slack); }

  /// Makes room for `length` more bytes after the position; a block asks for its declared output.
  void reserve(std::size_t length) {
    const std::size_t needed = position + length + slack;
    if (needed <= bytes_.size()) return;
    growTo(std::max(needed, std::min(size_ + slack, 2 * bytes_.size())));
  }

  std::uint8_t* begin() { return reinterpret_cast<std::uint8_t*>(bytes_.data()); }
  /// Bytes of output made so far.
  std::size_t position = 0;

  std::string finish() && {
    bytes_.resize(size_);
    return std::move(bytes_);
  }

 private:
  void growTo(std::size_t room) {
    bytes_.reserve(room);
    adviseLargePages(bytes_.data(), room);
    bytes_.resize(room);
  }

  std::string bytes_;
  std::size_t size_;
};

/// Copies at least `length` bytes in 16-byte steps: writes and reads up to 15 bytes past the ends
/// asked for, and at least one step even for no bytes.
inline void copyOvershooting(std::uint8_t* target, const std::uint8_t* source, std::size_t length) {
  std::uint8_t* const end = target + length;
  do {
    std::memcpy(target, source, 16);
    target += 16;
    source += 16;
  } while (target < end);
}

/// Appends `length` bytes copied one by one from `distance` back, which may overlap what it writes;
/// writes up to 15 bytes past the end asked for.
inline void copyMatch(std::uint8_t* target, std::size_t distance, std::size_t length) {
  if (distance >= 16) {
    copyOvershooting(target, target - distance, length);
    return;
  }
  if (distance < 8) {
    // Lay down the start byte by byte; from then on the copied run repeats with a period of at least
    // eight bytes, which whole words can copy.
    const std::size_t period = distance * ((8 + distance - 1) / distance);
    std::size_t done = 0;
    for (; done < length && done < period - distance; ++done) target[done] = *(target + done - distance);
    if (done == length) return;
    target += done;
    length -= done;
    distance = period;
  }
  std::uint8_t* const end = target + length;
  const std::uint8_t* source = target - distance;
  do {
    std::memcpy(target, source, 8);
    target += 8;
    source += 8;
  } while (target < end);
}

}  // namespace tessaryn::lzfse
