#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "tessaryn/foundation/json/coding.hpp"

namespace tessaryn {
namespace {

struct Widths {
  std::int8_t tiny = 0;
  std::int32_t medium = 0;
  std::int64_t large = 0;
  std::uint16_t small = 0;
  std::uint64_t huge = 0;
  float single = 0;
  bool operator==(const Widths&) const = default;
};
BOOST_DESCRIBE_STRUCT(Widths, (), (tiny, medium, large, small, huge, single))

TEST(NumberCoding, IntegersAreExactAtEveryWidth) {
  const Widths extremes{-128, INT32_MIN, INT64_MIN, 65535, UINT64_MAX, 0.1f};
  const std::string text = json::encode(extremes);
  EXPECT_EQ(text, R"({"huge":18446744073709551615,"large":-9223372036854775808,"medium":-2147483648,)"
                  R"("single":0.1,"small":65535,"tiny":-128})");
  EXPECT_EQ(json::decode<Widths>(text), extremes);
  EXPECT_EQ(json::decode<std::int64_t>("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(json::decode<std::int32_t>("1e3"), 1000);
  EXPECT_EQ(json::decode<std::int32_t>("-0"), 0);
  EXPECT_EQ(json::decode<double>("12"), 12.0);
  EXPECT_EQ(json::decode<double>("18446744073709551615"), 18446744073709551615.0);
}

TEST(NumberCoding, IntegersOutOfRangeOrWithFractionsFail) {
  for (const char* text : {"1.5", "1099511627776", "2147483648", "-2147483649", "1e10", "true", "\"1\""}) {
    EXPECT_THROW(json::decode<std::int32_t>(text), json::DecodingError) << text;
  }
  for (const char* text : {"-1", "18446744073709551616", "-0.5"}) {
    EXPECT_THROW(json::decode<std::uint64_t>(text), json::DecodingError) << text;
  }
  EXPECT_THROW(json::decode<std::uint16_t>("65536"), json::DecodingError);
  EXPECT_THROW(json::decode<std::int8_t>("128"), json::DecodingError);
  EXPECT_THROW(json::decode<double>("1e400"), json::DecodingError);
  EXPECT_EQ(json::decode<double>("1e-400"), 0.0);
}

TEST(NumberCoding, NonFiniteNumbersHaveNoJSONForm) {
  const std::vector<double> values = {1, std::numeric_limits<double>::quiet_NaN()};
  try {
    json::encode(values);
    FAIL() << "encoded";
  } catch (const json::EncodingError& error) {
    EXPECT_STREQ(error.what(), "[1]: A number that is not finite has no JSON form.");
  }
  EXPECT_THROW(json::encode(std::numeric_limits<float>::infinity()), json::EncodingError);
}

TEST(NumberCoding, RandomDoublesRoundTripBitForBit) {
  std::mt19937_64 random(20240501);
  std::vector<double> values = {0.0,
                                -0.0,
                                5e-324,
                                -5e-324,
                                2.2250738585072014e-308,
                                1.7976931348623157e308,
                                0.1,
                                1e21,
                                1e-7,
                                123456789012345680.0,
                                9007199254740993.0};
  while (values.size() < 1'000'000) {
    const double value = std::bit_cast<double>(random());
    if (std::isfinite(value)) values.push_back(value);
  }
  const auto decoded = json::decode<std::vector<double>>(json::encode(values));
  ASSERT_EQ(decoded.size(), values.size());
  for (std::size_t index = 0; index < values.size(); ++index) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(decoded[index]), std::bit_cast<std::uint64_t>(values[index]))
        << values[index];
  }
}

TEST(NumberCoding, RandomFloatsRoundTripBitForBit) {
  std::mt19937 random(7);
  std::vector<float> values;
  while (values.size() < 200'000) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    if (std::isfinite(value)) values.push_back(value);
  }
  EXPECT_EQ(json::decode<std::vector<float>>(json::encode(values)), values);
}

}  // namespace
}  // namespace tessaryn
