#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"

namespace tessaryn {
namespace {

enum class TrackKind : std::uint8_t { microphone, systemAudio };
BOOST_DESCRIBE_ENUM(TrackKind, microphone, systemAudio)

enum class DiaryLevel : std::uint8_t { tenMinutes, day };
constexpr auto codingNames(DiaryLevel) {
  return std::to_array<std::pair<DiaryLevel, std::string_view>>(
      {{DiaryLevel::tenMinutes, "10min"}, {DiaryLevel::day, "day"}});
}

enum class ContentRegion : std::uint8_t { navigation, unknown, main };
BOOST_DESCRIBE_ENUM(ContentRegion, navigation, unknown, main)
constexpr bool codedAsNumber(ContentRegion) { return true; }

struct Me {
  static constexpr std::string_view codingCase = "me";
  bool operator==(const Me&) const = default;
};
BOOST_DESCRIBE_STRUCT(Me, (), ())

struct Them {
  static constexpr std::string_view codingCase = "them";
  bool operator==(const Them&) const = default;
};
BOOST_DESCRIBE_STRUCT(Them, (), ())

struct Anonymous {
  static constexpr std::string_view codingCase = "anonymous";
  std::string _0;
  bool operator==(const Anonymous&) const = default;
};
BOOST_DESCRIBE_STRUCT(Anonymous, (), (_0))

struct Named {
  static constexpr std::string_view codingCase = "named";
  std::string _0;
  bool operator==(const Named&) const = default;
};
BOOST_DESCRIBE_STRUCT(Named, (), (_0))

using Speaker = std::variant<Me, Them, Anonymous, Named>;

// An enum with payload that names itself in decoding errors.
using Turn = std::variant<Me, Them>;
constexpr std::string_view codingTypeName(const Turn*) { return "Turn"; }

struct Round {
  Turn turn;
};
BOOST_DESCRIBE_STRUCT(Round, (), (turn))

struct Segment {
  Uuid id;
  double start = 0;
  double end = 0;
  std::string text;
  Speaker speaker;
  std::optional<double> confidence;
  std::optional<TrackKind> sourceTrack;
  bool operator==(const Segment&) const = default;
};
BOOST_DESCRIBE_STRUCT(Segment, (), (id, start, end, text, speaker, confidence, sourceTrack))

struct Observation {
  Date timestamp;
  std::string title;
  bool protected_ = false;
  ContentRegion region = ContentRegion::unknown;
  bool operator==(const Observation&) const = default;
};
BOOST_DESCRIBE_STRUCT(Observation, (), (timestamp, title, protected_, region))

struct Batch {
  std::vector<Observation> observations;
  std::optional<DiaryLevel> level;
  bool operator==(const Batch&) const = default;
};
BOOST_DESCRIBE_STRUCT(Batch, (), (observations, level))

struct Preferences {
  static constexpr bool codingKeepsDefaults = true;
  bool enabled = true;
  int retentionDays = 90;
  std::vector<std::string> excludedApps = {"Passwords"};
  std::optional<std::string> folder = std::string("Notes");
  bool operator==(const Preferences&) const = default;
};
BOOST_DESCRIBE_STRUCT(Preferences, (), (enabled, retentionDays, excludedApps, folder))

Date dateAt(std::string_view text) {
  const auto date = parseISO8601(text);
  if (!date) throw std::invalid_argument(std::string(text));
  return *date;
}

const Uuid someID = *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");

Segment sampleSegment() {
  return Segment{someID, 1.5, 2.25, "a/b \"quoted\"", Anonymous{"Speaker 1"}, 0.5, TrackKind::systemAudio};
}

std::string decodingFailure(auto decode) {
  try {
    decode();
  } catch (const json::DecodingError& error) {
    return error.what();
  }
  return "(decoded)";
}

TEST(RecordCoding, WireIsOneSortedLineWithEscapedSlashes) {
  EXPECT_EQ(ActivityWire::encode(sampleSegment()),
            R"({"confidence":0.5,"end":2.25,"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
            R"("sourceTrack":"systemAudio","speaker":{"anonymous":{"_0":"Speaker 1"}},"start":1.5,)"
            R"("text":"a\/b \"quoted\""})");
}

struct Stamp {
  int b = 1;
  int a = 2;
  Date at;
};
BOOST_DESCRIBE_STRUCT(Stamp, (), (b, a, at))

TEST(RecordCoding, WireWritesMembersInKeyOrderAndDatesWithMilliseconds) {
  EXPECT_EQ(ActivityWire::encode(Stamp{1, 2, dateAt("2024-05-01T12:34:56.789Z")}),
            R"({"a":2,"at":"2024-05-01T12:34:56.789Z","b":1})");
}

TEST(RecordCoding, StoredFormIsIndentedAndSorted) {
  const Batch batch{{Observation{dateAt("2024-05-01T12:34:56.789Z"), "Inbox", true, ContentRegion::main}},
                    DiaryLevel::tenMinutes};
  EXPECT_EQ(TessarynJSON::encode(batch),
            "{\n"
            "  \"level\": \"10min\",\n"
            "  \"observations\": [\n"
            "    {\n"
            "      \"protected\": true,\n"
            "      \"region\": 2,\n"
            "      \"timestamp\": \"2024-05-01T12:34:56.789Z\",\n"
            "      \"title\": \"Inbox\"\n"
            "    }\n"
            "  ]\n"
            "}");
  EXPECT_EQ(TessarynJSON::encode(Batch{}), "{\n  \"observations\": []\n}");
  EXPECT_EQ(TessarynJSON::decode<Batch>(TessarynJSON::encode(batch)), batch);
}

TEST(RecordCoding, RoundTripsAndIsAFixedPoint) {
  const std::vector<Segment> segments = {sampleSegment(), Segment{someID, 0, 1e-7, "", Me{}, {}, {}},
                                         Segment{someID, -0.0, 1e300, "ü €𝄞", Named{"Ada"}, {}, TrackKind::microphone}};
  const std::string stored = TessarynJSON::encode(segments);
  const auto decoded = TessarynJSON::decode<std::vector<Segment>>(stored);
  EXPECT_EQ(decoded, segments);
  EXPECT_EQ(TessarynJSON::encode(decoded), stored);
  EXPECT_TRUE(std::signbit(decoded[2].start));
}

struct Descending {
  bool operator()(const std::string& first, const std::string& second) const { return first > second; }
};

TEST(RecordCoding, SetsAreWrittenInTheirOwnOrder) {
  const std::set<std::string, Descending> keys{"a", "c", "b"};
  EXPECT_EQ(ActivityWire::encode(keys), R"(["c","b","a"])");
  EXPECT_EQ((TessarynJSON::decode<std::set<std::string, Descending>>(R"(["a","b","a","c"])")), keys);
}

TEST(RecordCoding, AbsentOptionalsAreOmittedAndNullReadsAsAbsent) {
  Segment segment = sampleSegment();
  segment.confidence.reset();
  segment.sourceTrack.reset();
  const std::string line = ActivityWire::encode(segment);
  EXPECT_EQ(line.find("confidence"), std::string::npos);
  EXPECT_EQ(line.find("null"), std::string::npos);
  const auto decoded = json::decode<Segment>(
      R"({"id":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f","start":1.5,"end":2.25,"text":"a/b \"quoted\"",)"
      R"("speaker":{"anonymous":{"_0":"Speaker 1"}},"confidence":null,"unknown":{"deep":[1,{"x":null}]}})");
  EXPECT_EQ(decoded, segment);
}

TEST(RecordCoding, MissingKeysFailUnlessTheRecordKeepsDefaults) {
  EXPECT_EQ(decodingFailure([] { json::decode<Segment>(R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"})"); }),
            "end: Missing key.");
  EXPECT_EQ(decodingFailure([] { json::decode<Batch>(R"({"observations":[{"title":"a"}]})"); }),
            "observations[0].protected: Missing key.");
  EXPECT_EQ(json::decode<Preferences>("{}"), Preferences{});
  const auto partial = json::decode<Preferences>(R"({"retentionDays":7,"folder":null,"other":1})");
  EXPECT_EQ(partial.retentionDays, 7);
  EXPECT_TRUE(partial.enabled);
  EXPECT_EQ(partial.excludedApps, std::vector<std::string>{"Passwords"});
  EXPECT_EQ(partial.folder, std::nullopt);
}

TEST(RecordCoding, WrongTypesNameTheMember) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"observations":[{"timestamp":"2024-05-01T12:00:00Z","title":1,"protected":false,"region":0}]})",
       "observations[0].title: Expected a string, found a number."},
      {R"({"observations":[{"timestamp":"2024-05-01T12:00:00Z","title":"a","protected":false,"region":7}]})",
       "observations[0].region: Unknown case 7."},
      {R"({"observations":[{"timestamp":"2024-05-01T12:00:00Z","title":"a","protected":false,"region":"main"}]})",
       "observations[0].region: Expected a number, found a string."},
      {R"({"observations":[],"level":"hour"})", "level: Unknown case \"hour\"."},
      {R"({"observations":{}})", "observations: Expected an array, found an object."},
      {R"({"observations":null})", "observations: Expected an array, found null."},
      {R"([])", "Expected an object, found an array."},
  };
  for (const auto& [text, failure] : cases) {
    EXPECT_EQ(decodingFailure([&] { json::decode<Batch>(text); }), failure) << text;
  }
}

TEST(RecordCoding, EnumsByNameByTableAndByNumber) {
  EXPECT_EQ(json::encode(TrackKind::systemAudio), R"("systemAudio")");
  EXPECT_EQ(json::decode<DiaryLevel>(R"("10min")"), DiaryLevel::tenMinutes);
  EXPECT_EQ(json::decode<DiaryLevel>(R"("day")"), DiaryLevel::day);
  EXPECT_THROW(json::decode<DiaryLevel>(R"("10 minutes")"), json::DecodingError);
  EXPECT_THROW(json::decode<DiaryLevel>(R"("tenMinutes")"), json::DecodingError);
  EXPECT_EQ(json::encode(std::vector{ContentRegion::navigation, ContentRegion::main}), "[0,2]");
  EXPECT_EQ(json::decode<ContentRegion>("1"), ContentRegion::unknown);
  EXPECT_THROW(json::encode(static_cast<TrackKind>(9)), json::EncodingError);
}

TEST(RecordCoding, EnumWithPayloadIsAnObjectWithOneCaseKey) {
  EXPECT_EQ(json::encode(Speaker{Me{}}), R"({"me":{}})");
  EXPECT_EQ(json::encode(Speaker{Named{"Ada"}}), R"({"named":{"_0":"Ada"}})");
  EXPECT_EQ(json::decode<Speaker>(R"({"x":1,"them":{"ignored":true},"y":[]})"), Speaker{Them{}});
  EXPECT_EQ(json::decode<Speaker>(R"({"anonymous":{"_0":"B"}})"), Speaker{Anonymous{"B"}});
  for (const char* text : {"{}", R"({"me":{},"them":{}})", R"({"x":{}})"}) {
    EXPECT_EQ(decodingFailure([&] { json::decode<Speaker>(text); }), "Invalid number of keys found, expected one.")
        << text;
  }
  EXPECT_EQ(decodingFailure([] { json::decode<Speaker>(R"({"named":{}})"); }), "named._0: Missing key.");
  EXPECT_EQ(decodingFailure([] { json::decode<Speaker>(R"({"me":true})"); }),
            "me: Expected an object, found a Boolean.");

  try {
    json::decode<Round>(R"({"turn":{"me":{},"them":{}}})");
    ADD_FAILURE() << "decoded";
  } catch (const json::DecodingError& error) {
    EXPECT_STREQ(error.what(), "turn: Turn: Invalid number of keys found, expected one.");
    EXPECT_EQ(error.path(), "turn");
    EXPECT_EQ(error.typeName(), "Turn");
    EXPECT_EQ(error.message(), "Invalid number of keys found, expected one.");
  }
  EXPECT_EQ(decodingFailure([] { json::decode<Round>(R"({"turn":{}})"); }),
            "turn: Turn: Invalid number of keys found, expected one.");
}

TEST(RecordCoding, DatesReadWithOrWithoutFractionAndOffset) {
  const auto read = [](const std::string& text) {
    return TessarynJSON::decode<Observation>(R"({"timestamp":")" + text +
                                             R"(","title":"","protected":false,"region":1})")
        .timestamp;
  };
  EXPECT_EQ(read("2024-05-01T12:34:56Z"), dateAt("2024-05-01T12:34:56.000Z"));
  EXPECT_EQ(read("2024-05-01T12:34:56.5+02:00"), dateAt("2024-05-01T10:34:56.500Z"));
  for (const std::string bad : {"2024-05-01", "2024-05-01 12:34:56"}) {
    EXPECT_EQ(decodingFailure([&] { read(bad); }), "timestamp: Invalid ISO 8601 date: " + bad);
  }
  const auto finer = Date::fromSecondsSince1970(1714566896.7894);
  EXPECT_EQ(json::encode(finer), R"("2024-05-01T12:34:56.789Z")");
  EXPECT_THROW(json::encode(Date::fromSecondsSince1970(1e300)), json::EncodingError);
}

TEST(RecordCoding, DatesAsSecondsSinceReferenceOnRequest) {
  json::EncodingOptions plainOut;
  plainOut.dates = json::DateForm::secondsSinceReference;
  json::DecodingOptions plainIn;
  plainIn.dates = json::DateForm::secondsSinceReference;
  const Date date = Date::fromSecondsSinceReference(736257296.25);
  EXPECT_EQ(json::encode(date, plainOut), "736257296.25");
  EXPECT_EQ(json::decode<Date>("736257296.25", plainIn), date);
  EXPECT_EQ(json::decode<Date>("0", plainIn), Date::fromSecondsSinceReference(0));
  EXPECT_THROW(json::decode<Date>(R"("2024-05-01T12:34:56Z")", plainIn), json::DecodingError);
  EXPECT_THROW(json::decode<Date>("736257296.25"), json::DecodingError);
}

TEST(RecordCoding, DatesRoundTripToTheMillisecondThroughARecord) {
  // A sample of one day's milliseconds; the text itself is checked for every millisecond elsewhere.
  const double dayStart = 1714521600.0;  // 2024-05-01T00:00:00Z
  Observation observation;
  for (std::int64_t millisecond = 0; millisecond < 86'400'000; millisecond += 863) {
    observation.timestamp = Date::fromSecondsSince1970(dayStart + static_cast<double>(millisecond) / 1000);
    const std::string line = ActivityWire::encode(observation);
    const auto decoded = json::decode<Observation>(line);
    ASSERT_EQ(decoded.timestamp.roundedToMillisecond(), observation.timestamp.roundedToMillisecond()) << line;
    ASSERT_EQ(ActivityWire::encode(decoded), line);
  }
}

}  // namespace
}  // namespace tessaryn
