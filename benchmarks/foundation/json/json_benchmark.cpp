#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "tessaryn/foundation/json/tessaryn_json.hpp"

// Typed decoding and encoding of a 5 MB transcript-like document in the stored form, against
// nlohmann's with its own typed from_json and to_json over the same records.
namespace tessaryn {
namespace {

enum class TrackKind { microphone, systemAudio };
BOOST_DESCRIBE_ENUM(TrackKind, microphone, systemAudio)

struct Me {
  static constexpr std::string_view codingCase = "me";
};
BOOST_DESCRIBE_STRUCT(Me, (), ())

struct Them {
  static constexpr std::string_view codingCase = "them";
};
BOOST_DESCRIBE_STRUCT(Them, (), ())

struct Named {
  static constexpr std::string_view codingCase = "named";
  std::string _0;
};
BOOST_DESCRIBE_STRUCT(Named, (), (_0))

using Speaker = std::variant<Me, Them, Named>;

struct Segment {
  std::int64_t id = 0;
  double start = 0;
  double end = 0;
  std::string text;
  Speaker speaker;
  std::optional<double> confidence;
  std::optional<TrackKind> sourceTrack;
};
BOOST_DESCRIBE_STRUCT(Segment, (), (id, start, end, text, speaker, confidence, sourceTrack))

struct Transcript {
  Uuid id;
  std::string title;
  Date startedAt;
  std::optional<Date> endedAt;
  std::vector<Segment> segments;
  std::vector<std::string> exports;
};
BOOST_DESCRIBE_STRUCT(Transcript, (), (id, title, startedAt, endedAt, segments, exports))

struct Row {
  Uuid id;
  std::string title;
  Date startedAt;
  std::optional<Date> endedAt;
  json::ElementCount segments;
  json::ElementCount exports;
};
BOOST_DESCRIBE_STRUCT(Row, (), (id, title, startedAt, endedAt, segments, exports))

// The same records as nlohmann's users code them.
void to_json(nlohmann::json& out, const Speaker& speaker) {
  if (std::holds_alternative<Me>(speaker))
    out = {{"me", nlohmann::json::object()}};
  else if (std::holds_alternative<Them>(speaker))
    out = {{"them", nlohmann::json::object()}};
  else
    out = {{"named", {{"_0", std::get<Named>(speaker)._0}}}};
}

void from_json(const nlohmann::json& in, Speaker& speaker) {
  if (in.contains("me"))
    speaker = Me{};
  else if (in.contains("them"))
    speaker = Them{};
  else
    speaker = Named{in.at("named").at("_0").get<std::string>()};
}

NLOHMANN_JSON_SERIALIZE_ENUM(TrackKind,
                             {{TrackKind::microphone, "microphone"}, {TrackKind::systemAudio, "systemAudio"}})

void to_json(nlohmann::json& out, const Segment& segment) {
  out = {{"id", segment.id},
         {"start", segment.start},
         {"end", segment.end},
         {"text", segment.text},
         {"speaker", segment.speaker}};
  if (segment.confidence) out["confidence"] = *segment.confidence;
  if (segment.sourceTrack) out["sourceTrack"] = *segment.sourceTrack;
}

void from_json(const nlohmann::json& in, Segment& segment) {
  in.at("id").get_to(segment.id);
  in.at("start").get_to(segment.start);
  in.at("end").get_to(segment.end);
  in.at("text").get_to(segment.text);
  in.at("speaker").get_to(segment.speaker);
  if (const auto found = in.find("confidence"); found != in.end() && !found->is_null())
    segment.confidence = found->get<double>();
  if (const auto found = in.find("sourceTrack"); found != in.end() && !found->is_null()) {
    segment.sourceTrack = found->get<TrackKind>();
  }
}

std::string dateText(Date date) { return *iso8601Text(date); }
Date dateFrom(const nlohmann::json& in) { return *parseISO8601(in.get<std::string>()); }

void to_json(nlohmann::json& out, const Transcript& transcript) {
  out = {{"id", transcript.id.text()},
         {"title", transcript.title},
         {"startedAt", dateText(transcript.startedAt)},
         {"segments", transcript.segments},
         {"exports", transcript.exports}};
  if (transcript.endedAt) out["endedAt"] = dateText(*transcript.endedAt);
}

void from_json(const nlohmann::json& in, Transcript& transcript) {
  transcript.id = *Uuid::parse(in.at("id").get<std::string>());
  in.at("title").get_to(transcript.title);
  transcript.startedAt = dateFrom(in.at("startedAt"));
  if (const auto found = in.find("endedAt"); found != in.end() && !found->is_null())
    transcript.endedAt = dateFrom(*found);
  in.at("segments").get_to(transcript.segments);
  in.at("exports").get_to(transcript.exports);
}

constexpr std::size_t documentBytes = 5 * 1024 * 1024;

Transcript makeTranscript() {
  static constexpr const char* words[] = {"the",    "meeting", "moves",  "to",         "Thursday", "budget",
                                          "review", "okay",    "we",     "ship",       "it",       "café",
                                          "next",   "week",    "agreed", "notes/draft"};
  std::mt19937 random(42);
  Transcript transcript;
  transcript.id = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  transcript.title = "Weekly planning";
  transcript.startedAt = *parseISO8601("2024-05-01T09:00:00.125Z");
  transcript.endedAt = *parseISO8601("2024-05-01T10:30:00.500Z");
  transcript.exports = {"/home/user/Notes/Weekly planning.md"};
  double clock = 0;
  std::size_t estimate = 0;
  while (estimate < documentBytes) {
    Segment segment;
    segment.id = static_cast<std::int64_t>(transcript.segments.size());
    segment.start = clock;
    clock += 0.5 + static_cast<double>(random() % 4000) / 1000;
    segment.end = clock;
    const std::size_t wordCount = 2 + random() % 8;
    for (std::size_t index = 0; index < wordCount; ++index) {
      if (index > 0) segment.text += ' ';
      segment.text += words[random() % std::size(words)];
    }
    switch (random() % 3) {
      case 0:
        segment.speaker = Me{};
        break;
      case 1:
        segment.speaker = Them{};
        break;
      default:
        segment.speaker = Named{"Ada Lovelace"};
        break;
    }
    if (random() % 2) segment.confidence = static_cast<double>(random() % 1000) / 1000;
    if (random() % 2) segment.sourceTrack = random() % 2 ? TrackKind::microphone : TrackKind::systemAudio;
    estimate += 220 + segment.text.size();
    transcript.segments.push_back(std::move(segment));
  }
  return transcript;
}

const Transcript& sampleTranscript() {
  static const Transcript transcript = makeTranscript();
  return transcript;
}

const std::string& storedText() {
  static const std::string text = TessarynJSON::encode(sampleTranscript());
  return text;
}

const std::string& theirText() {
  static const std::string text = nlohmann::json(sampleTranscript()).dump(2);
  return text;
}

double secondsOf(auto work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void reportRatio(benchmark::State& state, double ours, double theirs) {
  state.counters["ratio"] = theirs / ours;
  state.counters["target"] = 4;
  state.counters["direction"] = 1;
  state.counters["segments"] = static_cast<double>(sampleTranscript().segments.size());
  state.counters["bytes"] = static_cast<double>(storedText().size());
}

void typedDecoding(benchmark::State& state) {
  const std::string& ourText = storedText();
  const std::string& nlohmannText = theirText();
  double ours = 0;
  double theirs = 0;
  for (auto _ : state) {
    ours += secondsOf([&] { benchmark::DoNotOptimize(TessarynJSON::decode<Transcript>(ourText)); });
    theirs += secondsOf([&] { benchmark::DoNotOptimize(nlohmann::json::parse(nlohmannText).get<Transcript>()); });
  }
  reportRatio(state, ours, theirs);
}

void typedEncoding(benchmark::State& state) {
  const Transcript& transcript = sampleTranscript();
  double ours = 0;
  double theirs = 0;
  for (auto _ : state) {
    ours += secondsOf([&] { benchmark::DoNotOptimize(TessarynJSON::encode(transcript)); });
    theirs += secondsOf([&] { benchmark::DoNotOptimize(nlohmann::json(transcript).dump(2)); });
  }
  reportRatio(state, ours, theirs);
}

// Our side alone, for its throughput.
void storedDecoding(benchmark::State& state) {
  const std::string& text = storedText();
  for (auto _ : state) benchmark::DoNotOptimize(TessarynJSON::decode<Transcript>(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void storedEncoding(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(TessarynJSON::encode(sampleTranscript()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * storedText().size()));
}

// The list row of the same document: its passages are skipped without being built.
void listRowDecoding(benchmark::State& state) {
  const std::string& text = storedText();
  for (auto _ : state) benchmark::DoNotOptimize(TessarynJSON::decode<Row>(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(typedDecoding)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(typedEncoding)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(storedDecoding)->Unit(benchmark::kMillisecond);
BENCHMARK(storedEncoding)->Unit(benchmark::kMillisecond);
BENCHMARK(listRowDecoding)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaryn

BENCHMARK_MAIN();
