#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/core/sha256.hpp"
#include "tessaryn/foundation/lzfse/lzfse.hpp"

namespace tessaryn {
namespace {

using testing::readFixtureFile;
using testing::testDataPath;

/// The digests of what each sample decodes to, by sample name.
std::map<std::string, std::string> sampleDigests() {
  std::istringstream lines(readFixtureFile(testDataPath("lzfse/SHA256SUMS")));
  std::map<std::string, std::string> digests;
  std::string digest;
  std::string name;
  while (lines >> digest >> name) digests[name] = digest;
  return digests;
}

TEST(LzfseSamples, DecodeToTheirDigests) {
  const auto digests = sampleDigests();
  ASSERT_EQ(digests.size(), 7u);
  for (const auto& [name, digest] : digests) {
    const std::string stream = readFixtureFile(testDataPath("lzfse/" + name + ".lzfse"));
    const std::string decoded = lzfseDecode(stream, 1 << 24);
    EXPECT_EQ(sha256Hex(decoded), digest) << name;
    EXPECT_EQ(lzfseDecodedSize(stream), decoded.size()) << name;
    EXPECT_EQ(lzfseDecode(lzfseEncode(decoded), decoded.size()), decoded) << name;
  }
}

}  // namespace
}  // namespace tessaryn
