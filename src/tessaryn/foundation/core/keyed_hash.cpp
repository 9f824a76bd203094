#include "tessaryn/foundation/core/keyed_hash.hpp"

#include <sys/random.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace tessaryn {

namespace {

// Rounds per message word and in the finish: the 1-3 variant trades margin for speed on long files.
constexpr int compressionRounds = 1;
constexpr int finishRounds = 3;

std::uint64_t littleEndianWord(const std::uint8_t* bytes) {
  std::uint64_t word = 0;
  for (int index = 7; index >= 0; --index) word = (word << 8) | bytes[index];
  return word;
}

void sipRound(std::array<std::uint64_t, 4>& v) {
  v[0] += v[1];
  v[1] = std::rotl(v[1], 13);
  v[1] ^= v[0];
  v[0] = std::rotl(v[0], 32);
  v[2] += v[3];
  v[3] = std::rotl(v[3], 16);
  v[3] ^= v[2];
  v[0] += v[3];
  v[3] = std::rotl(v[3], 21);
  v[3] ^= v[0];
  v[2] += v[1];
  v[1] = std::rotl(v[1], 17);
  v[1] ^= v[2];
  v[2] = std::rotl(v[2], 32);
}

HashKey randomKey() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(got);
  }
  return {littleEndianWord(bytes.data()), littleEndianWord(bytes.data() + 8)};
}

}  // namespace

KeyedHash::KeyedHash() : KeyedHash(processHashKey()) {}

KeyedHash::KeyedHash(const HashKey& key)
    : state_{key.first ^ 0x736f6d6570736575ULL, key.second ^ 0x646f72616e646f6dULL, key.first ^ 0x6c7967656e657261ULL,
             key.second ^ 0x7465646279746573ULL} {}

void KeyedHash::compress(std::uint64_t word) {
  state_[3] ^= word;
  for (int round = 0; round < compressionRounds; ++round) sipRound(state_);
  state_[0] ^= word;
}

void KeyedHash::update(std::string_view bytes) {
  totalLength_ += bytes.size();
  const auto* next = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t left = bytes.size();
  while (pendingLength_ > 0 && left > 0) {
    pending_[pendingLength_++] = *next++;
    --left;
    if (pendingLength_ == pending_.size()) {
      compress(littleEndianWord(pending_.data()));
      pendingLength_ = 0;
    }
  }
  for (; left >= 8; left -= 8, next += 8) compress(littleEndianWord(next));
  std::memcpy(pending_.data(), next, left);
  pendingLength_ += left;
}

std::uint64_t KeyedHash::finish() {
  std::uint64_t last = (totalLength_ & 0xff) << 56;
  for (std::size_t index = 0; index < pendingLength_; ++index)
    last |= static_cast<std::uint64_t>(pending_[index]) << (8 * index);
  compress(last);
  state_[2] ^= 0xff;
  for (int round = 0; round < finishRounds; ++round) sipRound(state_);
  return state_[0] ^ state_[1] ^ state_[2] ^ state_[3];
}

std::uint64_t KeyedHash::of(std::string_view bytes, const HashKey& key) {
  KeyedHash hash(key);
  hash.update(bytes);
  return hash.finish();
}

const HashKey& processHashKey() {
  static const HashKey key = randomKey();
  return key;
}

}  // namespace tessaryn
