#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>

#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/json/document_reader.hpp"
#include "tessaryn/foundation/json/element_count.hpp"

// Counts the allocations of this test program while a test asks for it. The replacement pair is
// malloc and free, which the compiler takes for a mismatch once it sees both sides inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<bool> countingAllocations{false};
std::atomic<std::size_t> allocationCount{0};
}  // namespace

void* operator new(std::size_t size) {
  if (countingAllocations.load(std::memory_order_relaxed)) allocationCount.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

namespace tessaryn {
namespace {

// The list row of a large document, read without its passages.
struct Row {
  Uuid id;
  std::string title;
  json::ElementCount segments;
  json::ElementCount exports;
  std::optional<std::string> source;
};
BOOST_DESCRIBE_STRUCT(Row, (), (id, title, segments, exports, source))

std::string documentWith(std::size_t segmentCount) {
  std::string text = R"({"exports":[],"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","segments":[)";
  for (std::size_t index = 0; index < segmentCount; ++index) {
    if (index > 0) text += ",";
    text += R"({"speaker":{"named":{"_0":"Ada Lovelace"}},"start":)" + std::to_string(index) +
            R"(.25,"text":"A passage long enough to need the heap, with \"escapes\" \u00e9 and \/.","words":[1,2,3]})";
  }
  text += R"(],"source":"a source name longer than a short string","title":"T","zz":{"deep":[[[{"a":1e5}]]]}})";
  return text;
}

std::size_t allocationsToDecode(const std::string& text, Row& row) {
  allocationCount = 0;
  countingAllocations = true;
  row = json::decode<Row>(text);
  countingAllocations = false;
  return allocationCount;
}

TEST(Skipping, MembersThatNoFieldTakesCostNoAllocation) {
  Row small;
  Row large;
  allocationsToDecode(documentWith(1), small);  // builds the coders
  const std::size_t fewSegments = allocationsToDecode(documentWith(3), small);
  const std::size_t manySegments = allocationsToDecode(documentWith(20000), large);
  EXPECT_EQ(small.segments.count, 3u);
  EXPECT_EQ(large.segments.count, 20000u);
  EXPECT_EQ(large.exports.count, 0u);
  EXPECT_EQ(large.source, "a source name longer than a short string");
  EXPECT_EQ(manySegments, fewSegments);
  EXPECT_LE(manySegments, 8u);
}

TEST(Skipping, SkipsAlikeWhenTheTextArrivesInParts) {
  const std::string text = documentWith(40);
  const Row whole = json::decode<Row>(text);
  json::DocumentReader<Row> reader;
  for (char character : text) reader.write(std::string_view(&character, 1));
  const Row parts = reader.finish();
  EXPECT_EQ(parts.segments.count, whole.segments.count);
  EXPECT_EQ(parts.title, whole.title);
  EXPECT_EQ(parts.source, whole.source);
}

TEST(Skipping, ACountHasNoJSONForm) { EXPECT_THROW(json::encode(Row{}), json::EncodingError); }

}  // namespace
}  // namespace tessaryn
