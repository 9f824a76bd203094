#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tessaryn::lzfse {

/// One step of an entropy-coded block: `literalLength` literals, then `matchLength` bytes copied from
/// `distance` back, where a distance of 0 repeats the block's previous one. Every field is within the
/// format's largest value.
struct Triple {
  std::uint32_t literalLength = 0;
  std::uint32_t matchLength = 0;
  std::uint32_t distance = 0;
};

/// Appends one packed entropy-coded block to `stream`. `literals` are the block's literals in order,
/// at most `maxLiteralsPerBlock`; `triples` at most `maxTriplesPerBlock`, with a real distance first.
void appendEntropyBlock(std::span<const std::uint8_t> literals, std::span<const Triple> triples,
                        std::uint32_t outputSize, std::string& stream);

}  // namespace tessaryn::lzfse
