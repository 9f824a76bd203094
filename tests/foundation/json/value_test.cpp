#include <gtest/gtest.h>

#include <string>

#include "tessaryn/foundation/json/coding.hpp"

namespace tessaryn::json {
namespace {

TEST(Value, KeepsNullApartFromMissingAndIntegersExact) {
  const Value document = parse(R"({"gone":null,"big":18446744073709551615,"low":-9223372036854775808,"real":2.0})");
  ASSERT_NE(document.find("gone"), nullptr);
  EXPECT_TRUE(document.find("gone")->isNull());
  EXPECT_EQ(document.find("absent"), nullptr);
  EXPECT_EQ(document.at("big").kind(), Value::Kind::unsignedInteger);
  EXPECT_EQ(document.at("big").asUInt64(), UINT64_MAX);
  EXPECT_EQ(document.at("low").asInt64(), INT64_MIN);
  EXPECT_EQ(document.at("real").kind(), Value::Kind::real);
  EXPECT_EQ(document.at("real").asInt64(), 2);
  EXPECT_THROW(document.at("big").asInt64(), DecodingError);
  EXPECT_THROW(document.at("low").asString(), DecodingError);
  EXPECT_THROW(document.at("absent"), DecodingError);
  EXPECT_EQ(Value(std::uint64_t{5}), Value(5));
}

TEST(Value, WritesSortedAndReadsBackUnchanged) {
  Value document;
  document["zeta"] = Value(Value::Array{1, "two", nullptr, false, 2.5});
  document["alpha"]["nested"] = "a/b";
  document["empty"] = Value(Value::Object());
  const std::string text = encode(document);
  EXPECT_EQ(text, R"({"alpha":{"nested":"a\/b"},"empty":{},"zeta":[1,"two",null,false,2.5]})");
  EXPECT_EQ(parse(text), document);
  EXPECT_EQ(encode(parse(text)), text);
}

TEST(Value, LaterDuplicateKeysWin) { EXPECT_EQ(parse(R"({"a":1,"a":{"b":2}})"), parse(R"({"a":{"b":2}})")); }

TEST(Value, NegativeZeroStaysAReal) {
  const Value zero = parse("-0");
  EXPECT_EQ(zero.kind(), Value::Kind::real);
  EXPECT_EQ(encode(zero), "-0");
  EXPECT_EQ(parse("0").kind(), Value::Kind::integer);
}

}  // namespace
}  // namespace tessaryn::json
