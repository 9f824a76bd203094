#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tessaryn {

using Sha256Digest = std::array<std::uint8_t, 32>;

/// SHA-256 over data that arrives in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  /// The digest of everything given; the hasher cannot be used afterwards.
  Sha256Digest finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

Sha256Digest sha256(std::string_view bytes);

/// The digest as 64 lower-case hexadecimal digits.
std::string hexText(const Sha256Digest& digest);

/// `hexText(sha256(bytes))`: the form in which digests are stored and compared.
std::string sha256Hex(std::string_view bytes);

}  // namespace tessaryn
