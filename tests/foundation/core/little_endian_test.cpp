#include <gtest/gtest.h>

#include <string>

#include "tessaryn/foundation/core/little_endian.hpp"

namespace tessaryn {
namespace {

TEST(LittleEndian, ReadsWhatItWritesLeastSignificantByteFirst) {
  std::string bytes = "x";
  appendLittleEndian16(bytes, 0xFEFF);
  appendLittleEndian32(bytes, 0x80402010);
  EXPECT_EQ(bytes, std::string("x\xFF\xFE\x10\x20\x40\x80", 7));
  EXPECT_EQ(loadLittleEndian16(bytes, 1), 0xFEFF);
  EXPECT_EQ(loadLittleEndian32(bytes, 3), 0x80402010u);
  EXPECT_EQ(loadLittleEndian32(std::string(4, '\xFF'), 0), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace tessaryn
