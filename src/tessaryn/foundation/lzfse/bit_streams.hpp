#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tessaryn/foundation/core/little_endian.hpp"

// An entropy-coded payload is one large little-endian number. The encoder appends fields from the
// lowest bit up, working from the last symbol to the first; the decoder takes them off the top.
namespace tessaryn::lzfse {

/// The most bits one call may append or take.
inline constexpr unsigned widestBitField = 56;

/// Appends fields upward into a byte buffer.
class BitWriter {
 public:
  /// `capacityBits` bounds what will be appended, so that the buffer never grows mid-stream.
  explicit BitWriter(std::size_t capacityBits) : bytes_(capacityBits / 8 + 16) {}

  /// Appends the low `width` bits of `bits`; `width` is at most `widestBitField`.
  void append(std::uint64_t bits, unsigned width) {
    pending_ |= bits << pendingWidth_;
    pendingWidth_ += width;
    storeLittle(bytes_.data() + size_, pending_);
    const unsigned whole = pendingWidth_ / 8;
    size_ += whole;
    pending_ >>= whole * 8;  // At most 63 pending bits, so never a shift by 64.
    pendingWidth_ -= whole * 8;
  }

  struct Finished {
    std::vector<std::uint8_t> bytes;
    /// 7 minus the unused high bits of the last byte; 7 when nothing was written.
    unsigned pad;
  };

  Finished finish() && {
    if (pendingWidth_ > 0) {
      storeLittle(bytes_.data() + size_, pending_);
      ++size_;
    }
    const unsigned pad = pendingWidth_ == 0 ? 7 : pendingWidth_ - 1;
    bytes_.resize(size_);
    return {std::move(bytes_), pad};
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t size_ = 0;
  std::uint64_t pending_ = 0;
  unsigned pendingWidth_ = 0;
};

/// The bytes of a payload with zero bytes on both sides, so that a reader may load whole words
/// anywhere near it.
class PaddedPayload {
 public:
  static constexpr std::size_t margin = 16;

  void assign(const char* bytes, std::size_t size) {
    storage_.assign(size + 2 * margin, 0);
    std::memcpy(storage_.data() + margin, bytes, size);
  }
  const std::uint8_t* origin() const { return storage_.data() + margin; }

 private:
  std::vector<std::uint8_t> storage_;
};

/// Takes fields off the top of a payload. Reads past the bottom yield zeros and leave `remaining()`
/// negative; callers check it after each group of fields, which stays within the payload's margin.
class BackwardBitReader {
 public:
  BackwardBitReader(const PaddedPayload& payload, std::int64_t bitCount)
      : origin_(payload.origin()), remaining_(bitCount) {}

  /// The next `width` bits, at most `widestBitField`.
  std::uint64_t take(unsigned width) {
    remaining_ -= width;
    const std::uint64_t word = load64(origin_ + (remaining_ >> 3));
    return (word >> (remaining_ & 7)) & ((std::uint64_t{1} << width) - 1);
  }

  std::int64_t remaining() const { return remaining_; }

 private:
  const std::uint8_t* origin_;
  std::int64_t remaining_;
};

}  // namespace tessaryn::lzfse
