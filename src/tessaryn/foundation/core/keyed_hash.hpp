#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tessaryn {

/// A 128-bit key of `KeyedHash`.
struct HashKey {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
};

/// SipHash-1-3: a 64-bit keyed hash of a byte stream, fed in pieces of any length. With a key that
/// outsiders cannot learn, nobody can make two different inputs collide on purpose; equality of
/// content is still decided by comparing bytes.
class KeyedHash {
 public:
  /// Hashes under the key this process drew at random when it first asked: a value is comparable
  /// only with values of the same running process, and never stored.
  KeyedHash();
  explicit KeyedHash(const HashKey& key);

  void update(std::string_view bytes);
  /// The hash of everything fed so far. The object is spent afterwards.
  std::uint64_t finish();

  /// The hash of `bytes` as one piece.
  static std::uint64_t of(std::string_view bytes, const HashKey& key);

 private:
  void compress(std::uint64_t word);

  std::array<std::uint64_t, 4> state_{};
  std::array<std::uint8_t, 8> pending_{};
  std::size_t pendingLength_ = 0;
  std::uint64_t totalLength_ = 0;
};

/// The key of this process, drawn once from the system's random source.
const HashKey& processHashKey();

}  // namespace tessaryn
