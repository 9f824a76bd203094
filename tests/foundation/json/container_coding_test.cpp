#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tessaryn/foundation/json/coding.hpp"

namespace tessaryn {

// A record with its own coding: `isMe` may be missing on reading, but is always written.
struct Participant {
  std::string name;
  std::optional<std::string> email;
  bool isMe = false;
  std::optional<Date> joinedAt;
  bool operator==(const Participant&) const = default;
};

void writeJSON(json::Value& out, const Participant& participant) {
  out["name"] = participant.name;
  if (participant.email) out["email"] = *participant.email;
  out["isMe"] = participant.isMe;
  if (participant.joinedAt) out["joinedAt"] = json::toValue(*participant.joinedAt);
}

void readJSON(const json::Value& in, Participant& participant) {
  participant.name = in.at("name").asString();
  if (const auto* email = in.find("email"); email && !email->isNull()) participant.email = email->asString();
  if (const auto* isMe = in.find("isMe")) participant.isMe = isMe->asBool();
  if (const auto* joinedAt = in.find("joinedAt")) participant.joinedAt = json::fromValue<Date>(*joinedAt);
}

namespace {

enum class Fruit : std::uint8_t { zebra, apple };
BOOST_DESCRIBE_ENUM(Fruit, zebra, apple)

struct Inventory {
  std::map<std::string, int> counts;
  std::map<Fruit, double> prices;
  std::map<Uuid, std::string> owners;
  std::set<std::string> tags;
  Bytes digest;
  bool operator==(const Inventory&) const = default;
};
BOOST_DESCRIBE_STRUCT(Inventory, (), (counts, prices, owners, tags, digest))

struct Node {
  std::string name;
  std::vector<Node> children;
  bool operator==(const Node&) const = default;
};
BOOST_DESCRIBE_STRUCT(Node, (), (name, children))

struct Inner {
  int x = 0;
  std::optional<int> y;
  bool operator==(const Inner&) const = default;
};
BOOST_DESCRIBE_STRUCT(Inner, (), (x, y))

struct Outer {
  Inner inner;
  std::optional<int> fallback = 3;
};
BOOST_DESCRIBE_STRUCT(Outer, (), (inner, fallback))

const Uuid first = *Uuid::parse("00000000-0000-4000-8000-00000000000A");
const Uuid second = *Uuid::parse("00000000-0000-4000-8000-0000000000B0");

TEST(ContainerCoding, MapsAndSetsAreWrittenInTextOrder) {
  const Inventory inventory{{{"pear", 2}, {"Apple", 1}},
                            {{Fruit::zebra, 1.5}, {Fruit::apple, 0.25}},
                            {{second, "b"}, {first, "a"}},
                            {"b", "a", "c"},
                            Bytes(std::string("\0\xff", 2))};
  const std::string text = json::encode(inventory);
  EXPECT_EQ(text, R"({"counts":{"Apple":1,"pear":2},"digest":"AP8=",)"
                  R"("owners":{"00000000-0000-4000-8000-00000000000A":"a","00000000-0000-4000-8000-0000000000B0":"b"},)"
                  R"("prices":{"apple":0.25,"zebra":1.5},"tags":["a","b","c"]})");
  EXPECT_EQ(json::decode<Inventory>(text), inventory);
  const auto lower = json::decode<Inventory>(
      R"({"counts":{},"digest":"","owners":{"00000000-0000-4000-8000-00000000000a":"a"},"prices":{},)"
      R"("tags":["b","a","b"]})");
  EXPECT_EQ(lower.owners.at(first), "a");
  EXPECT_EQ(lower.tags, (std::set<std::string>{"a", "b"}));
  EXPECT_THROW(json::decode<Inventory>(R"({"counts":{},"digest":"AP8","owners":{},"prices":{},"tags":[]})"),
               json::DecodingError);
  EXPECT_THROW(json::decode<Inventory>(R"({"counts":{},"digest":"","owners":{"x":""},"prices":{},"tags":[]})"),
               json::DecodingError);
  EXPECT_THROW(json::decode<Inventory>(R"({"counts":{},"digest":"","owners":{},"prices":{"pear":1},"tags":[]})"),
               json::DecodingError);
}

TEST(ContainerCoding, RecordsMayHoldThemselves) {
  const Node tree{"root", {Node{"a", {Node{"a1", {}}}}, Node{"b", {}}}};
  const std::string text = json::encode(tree);
  EXPECT_EQ(text, R"({"children":[{"children":[{"children":[],"name":"a1"}],"name":"a"},{"children":[],"name":"b"}],)"
                  R"("name":"root"})");
  EXPECT_EQ(json::decode<Node>(text), tree);
}

TEST(ContainerCoding, ARepeatedKeyReplacesTheFirst) {
  const auto outer = json::decode<Outer>(R"({"inner":{"x":1,"y":2},"inner":{"x":3}})");
  EXPECT_EQ(outer.inner, (Inner{3, std::nullopt}));
  // A missing optional is absent, whatever the member's initialiser says.
  EXPECT_EQ(outer.fallback, std::nullopt);
}

TEST(ContainerCoding, HooksCodeIrregularRecords) {
  const auto participants =
      json::decode<std::vector<Participant>>(R"([{"name":"Ada"},{"name":"Bo","email":null,"isMe":true}])");
  EXPECT_EQ(participants, (std::vector<Participant>{{"Ada", {}, false, {}}, {"Bo", {}, true, {}}}));
  EXPECT_EQ(json::encode(participants), R"([{"isMe":false,"name":"Ada"},{"isMe":true,"name":"Bo"}])");
  try {
    json::decode<std::vector<Participant>>(R"([{"name":"Ada"},{"isMe":true}])");
    FAIL() << "decoded";
  } catch (const json::DecodingError& error) {
    EXPECT_STREQ(error.what(), "[1].name: Missing key.");
  }
}

TEST(ContainerCoding, HooksSeeTheDateFormInUse) {
  const Participant participant{"Ada", {}, false, Date::fromSecondsSinceReference(10)};
  EXPECT_EQ(json::encode(participant), R"({"isMe":false,"joinedAt":"2001-01-01T00:00:10.000Z","name":"Ada"})");
  json::EncodingOptions plainOut;
  plainOut.dates = json::DateForm::secondsSinceReference;
  const std::string plain = json::encode(participant, plainOut);
  EXPECT_EQ(plain, R"({"isMe":false,"joinedAt":10,"name":"Ada"})");
  json::DecodingOptions plainIn;
  plainIn.dates = json::DateForm::secondsSinceReference;
  EXPECT_EQ(json::decode<Participant>(plain, plainIn), participant);
  EXPECT_THROW(json::decode<Participant>(plain), json::DecodingError);
}

struct FirstUse {
  std::vector<std::map<std::string, std::optional<double>>> rows;
};
BOOST_DESCRIBE_STRUCT(FirstUse, (), (rows))

TEST(ContainerCoding, CodersAreBuiltOnceWhenThreadsMeetOnFirstUse) {
  std::vector<std::thread> threads;
  threads.reserve(8);
  std::vector<std::size_t> rows(8);
  for (std::size_t index = 0; index < rows.size(); ++index) {
    threads.emplace_back(
        [&rows, index] { rows[index] = json::decode<FirstUse>(R"({"rows":[{"a":1,"b":null},{}]})").rows.size(); });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(rows, std::vector<std::size_t>(8, 2));
}

}  // namespace
}  // namespace tessaryn
