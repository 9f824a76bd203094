// Any bytes as an LZFSE stream: refused with TessarynError, or decoded within the limit; and any
// bytes encoded decode back to themselves.
#include <cstdlib>

#include "fuzz_input.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t outputLimit = 16 << 20;
  const std::string_view bytes = tessaryn::fuzzing::bytesOf(data, size);
  try {
    const std::string decoded = tessaryn::lzfseDecode(bytes, outputLimit);
    if (decoded.size() > outputLimit) std::abort();
  } catch (const tessaryn::TessarynError&) {
  }
  if (tessaryn::lzfseDecode(tessaryn::lzfseEncode(bytes), size + 1) != bytes) std::abort();
  return 0;
}
