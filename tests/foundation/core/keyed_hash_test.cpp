#include "tessaryn/foundation/core/keyed_hash.hpp"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <string>

namespace tessaryn {
namespace {

constexpr HashKey referenceKey{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};

// The same hash from the cryptography library, to check ours against an independent one.
std::uint64_t libraryHash(const std::string& bytes) {
  unsigned char key[16];
  for (int index = 0; index < 16; ++index) key[index] = static_cast<unsigned char>(index);
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
  EVP_MAC_CTX* context = EVP_MAC_CTX_new(mac);
  unsigned int size = 8;
  unsigned int compression = 1;
  unsigned int finishing = 3;
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_SIZE, &size),
                               OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &compression),
                               OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &finishing), OSSL_PARAM_END};
  EXPECT_EQ(EVP_MAC_init(context, key, sizeof key, params), 1);
  EVP_MAC_update(context, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  unsigned char out[8];
  std::size_t written = 0;
  EVP_MAC_final(context, out, &written, sizeof out);
  EVP_MAC_CTX_free(context);
  EVP_MAC_free(mac);
  std::uint64_t value = 0;
  for (int index = 7; index >= 0; --index) value = (value << 8) | out[index];
  return value;
}

TEST(KeyedHash, AgreesWithTheLibraryHashWhateverThePieces) {
  std::string bytes;
  for (int length = 0; length < 70; ++length) {
    SCOPED_TRACE(length);
    const std::uint64_t expected = libraryHash(bytes);
    EXPECT_EQ(KeyedHash::of(bytes, referenceKey), expected);
    KeyedHash pieces(referenceKey);
    for (std::size_t start = 0; start < bytes.size(); start += 3)
      pieces.update(std::string_view(bytes).substr(start, 3));
    EXPECT_EQ(pieces.finish(), expected);
    bytes.push_back(static_cast<char>(length * 7));
  }
}

TEST(KeyedHash, TheProcessKeyIsDrawnOnceAndIsNotZero) {
  const HashKey& key = processHashKey();
  EXPECT_EQ(&key, &processHashKey());
  EXPECT_FALSE(key.first == 0 && key.second == 0);
  KeyedHash hash;
  hash.update("same");
  EXPECT_EQ(hash.finish(), KeyedHash::of("same", key));
}

}  // namespace
}  // namespace tessaryn
