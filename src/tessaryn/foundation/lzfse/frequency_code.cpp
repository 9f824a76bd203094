#include "tessaryn/foundation/lzfse/frequency_code.hpp"

namespace tessaryn::lzfse {
namespace {

/// One row of the code: values from `first` on, told apart by a `prefixWidth`-bit prefix, with
/// `valueBits` bits of value after it.
struct CodeRow {
  std::uint32_t prefix;
  unsigned prefixWidth;
  unsigned valueBits;
  std::uint32_t first;
};

// Tested from the top. The last row shares its first three prefix bits with the row above it.
constexpr CodeRow codeRows[] = {
    {0b0, 1, 1, 0}, {0b01, 2, 1, 2}, {0b011, 3, 2, 4}, {0b0111, 4, 4, 8}, {0b1111, 4, 10, 24},
};

bool matches(const CodeRow& row, std::uint32_t bits) {
  return (bits & ((std::uint32_t{1} << row.prefixWidth) - 1)) == row.prefix;
}

}  // namespace

FrequencyCode encodeFrequency(std::uint32_t frequency) {
  const CodeRow* chosen = &codeRows[0];
  for (const auto& row : codeRows) {
    if (frequency >= row.first) chosen = &row;
  }
  const std::uint32_t value = frequency - chosen->first;
  return {chosen->prefix | value << chosen->prefixWidth, chosen->prefixWidth + chosen->valueBits};
}

DecodedFrequency decodeFrequency(std::uint32_t bits) {
  for (const auto& row : codeRows) {
    if (!matches(row, bits)) continue;
    const std::uint32_t value = bits >> row.prefixWidth & ((std::uint32_t{1} << row.valueBits) - 1);
    return {row.first + value, row.prefixWidth + row.valueBits};
  }
  return {};  // Unreachable: the rows cover every pattern of four low bits.
}

}  // namespace tessaryn::lzfse
