#pragma once

#include <cstdint>
#include <string_view>

#include "tessaryn/foundation/lzfse/decode_output.hpp"

namespace tessaryn::lzfse {

/// Decodes the LZVN payload of one block, which makes exactly `outputSize` bytes at the output's
/// position; the output has room for them. Throws when the payload is damaged.
void decodeLzvnPayload(std::string_view payload, std::uint32_t outputSize, DecodeOutput& output);

}  // namespace tessaryn::lzfse
