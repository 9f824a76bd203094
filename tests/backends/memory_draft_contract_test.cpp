#include <gtest/gtest.h>

#include <string>

#include "tessaryn/backends/memory_draft_schema.hpp"
#include "tessaryn/backends/packet_key_digest.hpp"
#include "tessaryn/backends/prompt_byte_budget.hpp"

namespace tessaryn {
namespace {

TEST(PromptByteBudget, CountsBytesNotCharacters) {
  EXPECT_TRUE(promptFitsByteBudget(std::string(102400, 'a')));
  EXPECT_FALSE(promptFitsByteBudget(std::string(102401, 'a')));

  std::string twoByteCharacters;
  for (int index = 0; index < 51200; ++index) twoByteCharacters += "\u00E9";
  EXPECT_TRUE(promptFitsByteBudget(twoByteCharacters));
  EXPECT_FALSE(promptFitsByteBudget(twoByteCharacters + "\u00E9"));
}

TEST(PacketKeyDigest, IsTheSha256OfTheUtf8BytesInLowerCaseHex) {
  EXPECT_EQ(packetKeyDigest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string digest = packetKeyDigest("Caf\u00E9 \u00B7 \U0001F600");
  EXPECT_EQ(digest.size(), 64U);
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(lowercaseHexDigits(std::vector<unsigned char>{0x00, 0x0f, 0xa0, 0xff}), "000fa0ff");
}

TEST(MemoryDraftSchema, DescribesEveryDraftFieldWithItsCountLimits) {
  const json::Value expected = json::parse(R"({
    "type": "object",
    "properties": {
      "title": {"type": "string"}, "description": {"type": "string"}, "summary": {"type": "string"},
      "priorContext": {"type": "string"},
      "entities": {"type": "array", "maxItems": 16, "items": {"type": "object", "properties": {
        "name": {"type": "string"}, "meaning": {"type": "string"},
        "factIDs": {"type": "array", "items": {"type": "string"}}}, "required": ["name", "meaning", "factIDs"]}},
      "sections": {"type": "array", "maxItems": 8, "items": {"type": "object", "properties": {
        "heading": {"type": "string"},
        "items": {"type": "array", "maxItems": 8, "items": {"type": "object", "properties": {
          "text": {"type": "string"}, "factIDs": {"type": "array", "items": {"type": "string"}}},
          "required": ["text", "factIDs"]}}}, "required": ["heading", "items"]}},
      "openItems": {"type": "array", "maxItems": 8, "items": {"type": "object", "properties": {
        "text": {"type": "string"}, "factIDs": {"type": "array", "items": {"type": "string"}}},
        "required": ["text", "factIDs"]}}
    },
    "required": ["title", "description", "summary", "priorContext", "entities", "sections", "openItems"]
  })");
  EXPECT_EQ(memoryDraftSchema(), expected);
  EXPECT_EQ(&memoryDraftSchema(), &memoryDraftSchema());
}

}  // namespace
}  // namespace tessaryn
