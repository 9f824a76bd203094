// Any bytes as an LZFSE stream: refused with TessarynError, or decoded within the limit; and any
// bytes encoded decode back to themselves.
#include <cstdlib>

#include "fuzz_input.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"

namespace {

constexpr std::size_t outputLimit = 16 << 20;

bool decodesWithinLimit(std::string_view bytes) {
  try {
    return tessaryn::lzfseDecode(bytes, outputLimit).size() <= outputLimit;
  } catch (const tessaryn::TessarynError&) {
    return true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = tessaryn::fuzzing::bytesOf(data, size);
  if (!decodesWithinLimit(bytes)) std::abort();
  if (tessaryn::lzfseDecode(tessaryn::lzfseEncode(bytes), size + 1) != bytes) std::abort();
  return 0;
}
