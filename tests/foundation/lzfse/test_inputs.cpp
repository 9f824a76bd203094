#include "test_inputs.hpp"

#include <stdexcept>
#include <string_view>

#include "support/temporary_folder.hpp"

namespace tessaryn::testing {
namespace {

constexpr std::string_view words[] = {
    "the",   "cache", "returns", "a",     "value", "when",    "key",   "is",    "missing", "then",  "we",
    "retry", "with",  "backoff", "error", "in",    "handler", "async", "queue", "thread",  "lock",  "file",
    "path",  "user",  "token",   "über",  "naïve", "request", "line",  "index", "merge",   "build",
};

std::uint64_t loadLittle(const char* bytes, int size) {
  std::uint64_t value = 0;
  for (int index = size - 1; index >= 0; --index) value = value << 8 | static_cast<unsigned char>(bytes[index]);
  return value;
}

std::uint64_t load32(const char* bytes) { return loadLittle(bytes, 4); }
std::uint64_t load64(const char* bytes) { return loadLittle(bytes, 8); }

}  // namespace

std::string bytes(std::initializer_list<int> values) {
  std::string result;
  for (const int value : values) result += static_cast<char>(value);
  return result;
}

std::string u16(std::uint32_t value) {
  return bytes({static_cast<int>(value & 0xFF), static_cast<int>(value >> 8 & 0xFF)});
}

std::string u32(std::uint32_t value) { return u16(value & 0xFFFF) + u16(value >> 16); }

std::string lzvnStream(const std::string& payload, std::uint32_t outputSize) {
  return "bvxn" + u32(outputSize) + u32(static_cast<std::uint32_t>(payload.size())) + payload + "bvx$";
}

std::string lzvnEnd() { return bytes({0x06, 0, 0, 0, 0, 0, 0, 0}); }

std::string randomBytes(std::size_t size, std::uint64_t seed) {
  SeededRandom random(seed);
  std::string bytes(size, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(random.next() & 0xFF);
  return bytes;
}

std::string chatText(std::size_t size, std::uint64_t seed) {
  SeededRandom random(seed);
  std::string text;
  std::vector<std::string> lines;
  while (text.size() < size) {
    if (!lines.empty() && random.below(8) == 0) {
      text += lines[random.below(lines.size())];  // A line said again, near or far.
      continue;
    }
    std::string line = "{\"id\":\"msg_" + std::to_string(random.next() % 100'000'000) + "\",\"role\":\"" +
                       (random.below(2) == 0 ? "user" : "assistant") + "\",\"content\":\"";
    const std::size_t count = 3 + random.below(40);
    for (std::size_t index = 0; index < count; ++index) {
      line += std::string(words[random.below(std::size(words))]) + (random.below(9) == 0 ? ", " : " ");
    }
    line += "\",\"tokens\":" + std::to_string(random.below(5000)) + "}\n";
    lines.push_back(line);
    text += line;
  }
  text.resize(size);
  return text;
}

std::vector<std::string> blockMagics(const std::string& stream) {
  std::vector<std::string> magics;
  std::size_t offset = 0;
  while (offset + 4 <= stream.size()) {
    const std::string magic = stream.substr(offset, 4);
    magics.push_back(magic);
    if (magic == "bvx$") break;
    if (magic == "bvx-") {
      offset += 8 + load32(stream.data() + offset + 4);
    } else if (magic == "bvxn") {
      offset += 12 + load32(stream.data() + offset + 8);
    } else if (magic == "bvx2") {
      // Header size, then the two payload sizes from the packed words.
      const std::uint64_t word0 = load64(stream.data() + offset + 8);
      const std::uint64_t word1 = load64(stream.data() + offset + 16);
      offset += load32(stream.data() + offset + 24) + (word0 >> 20 & 0xFFFFF) + (word1 >> 40 & 0xFFFFF);
    } else {
      throw std::runtime_error("blockMagics: unexpected block " + magic);
    }
  }
  return magics;
}

std::string sampleStream(const std::string& name) { return readFixtureFile(testDataPath("lzfse/" + name + ".lzfse")); }

std::vector<std::string> sampleNames() {
  return {"empty", "stored", "small-text", "small-mixed", "one-block", "several-blocks", "long-runs"};
}

}  // namespace tessaryn::testing
