// The one-line answer of "summarize" must fit the line that the parent reads, whatever the segment.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorder_executable.hpp"
#include "support/diary_fixtures.hpp"
#include "support/loopback_http_server.hpp"
#include "support/stand_in_agent.hpp"
#include "tessaryn/activity/records/attribution_summary.hpp"
#include "tessaryn/activity/records/segment.hpp"
#include "tessaryn/activity/records/summary.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"

namespace tessaryn::testing {
namespace {

constexpr std::size_t answerLineLimit = 65536;

std::string repeated(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t index = 0; index < count; ++index) text += piece;
  return text;
}

/// Man, woman, girl and boy joined: one character of 25 bytes.
constexpr std::string_view family =
    "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D"
    "\xF0\x9F\x91\xA6";

struct InteractionHeavy {
  std::size_t idBytes;
  std::string_view character;  ///< Of the titles and the interaction targets.
  int interactionsPerWindow;
  std::size_t targetCharacters;
  std::size_t keptEntries;  ///< At least; the least important give way to the bound.
};

// Two windows with long identities, each with distinct interactions.
ActivitySegment interactionHeavySegment(const InteractionHeavy& shape) {
  const auto& [idBytes, character, interactionsPerWindow, targetCharacters, keptEntries] = shape;
  ActivitySegment segment;
  for (int window = 0; window < 2; ++window) {
    ActivityObservation observation =
        ActivityObservation::make(Uuid::random(), morning(window * 60), "com.example." + repeated("界", idBytes / 3),
                                  repeated(character, 100), repeated(character, 199) + std::to_string(window), "");
    observation.windowID = repeated("窓", idBytes / 3) + std::to_string(window);
    std::vector<ActivityInteraction> interactions;
    for (int index = 0; index < interactionsPerWindow; ++index) {
      ActivityInteraction interaction;
      interaction.id = Uuid::random();
      interaction.timestamp = morning(window * 60 + index);
      interaction.kind = ActivityInteraction::Kind::stateChange;
      interaction.target = repeated(character, targetCharacters) + std::to_string(window * 100 + index);
      interaction.before = repeated("前", 80);
      interaction.after = repeated("後", 80);
      interactions.push_back(interaction);
    }
    observation.interactions = interactions;
    segment.observations.push_back(observation);
  }
  return segment;
}

// Every entry repeats its window's app and window identity, which no capture limit bounds in bytes,
// and a character may take many bytes.
TEST(SummarizeAnswerSize, ASegmentOfManyInteractionsWithLongIdentitiesStillFitsOneLine) {
  const StandInAgentHome home;
  const InteractionHeavy shapes[] = {
      {.idBytes = 300, .character = "的", .interactionsPerWindow = 12, .targetCharacters = 110, .keptEntries = 12},
      {.idBytes = 8000, .character = "的", .interactionsPerWindow = 12, .targetCharacters = 110, .keptEntries = 1},
      {.idBytes = 100, .character = family, .interactionsPerWindow = 2, .targetCharacters = 390, .keptEntries = 1},
  };
  for (const InteractionHeavy& shape : shapes) {
    const std::size_t idBytes = shape.idBytes;
    const auto result =
        runRecorder({"summarize"}, ActivityWire::encode(interactionHeavySegment(shape)) + "\n", home.variables());
    ASSERT_EQ(result.termination.exitStatus, 0) << result.output.substr(0, 200);
    EXPECT_LE(result.output.size(), answerLineLimit) << idBytes;
    const auto summary = TessarynJSON::decode<ActivitySummary>(result.output.substr(0, result.output.size() - 1));
    const auto details = summary.details.value_or(ActivitySummaryDetails{});
    EXPECT_GE(details.recallEntries.value_or(std::vector<ActivityRecallEntry>{}).size(), shape.keptEntries) << idBytes;
  }
}

// One window with a long identity and many distinct statements in three-byte text.
ActivitySegment statementHeavySegment(std::size_t idBytes) {
  ActivityObservation observation =
      ActivityObservation::make(Uuid::random(), morning(), "com.example." + repeated("界", idBytes / 3),
                                repeated("編", 100), repeated("題", 200), "");
  observation.windowID = repeated("窓", idBytes / 3);
  observation.textEvidence = ActivityTextEvidence{};
  const char* subjects[] = {"cache",   "parser",  "importer", "exporter", "scheduler", "renderer", "indexer", "encoder",
                            "decoder", "planner", "loader",   "writer",   "reader",    "mailer",   "printer", "sorter"};
  for (int index = 0; index < 16; ++index) {
    std::string text = "The " + std::string(subjects[index]) + " " + repeated("漢字の説明文", 40) + " keeps version " +
                       std::to_string(index) + ".";
    observation.textEvidence->blocks.push_back(
        ActivityTextBlock::make(Uuid::random(), text, ActivityCaptureMethod::accessibility,
                                ActivityTextBounds{.x = 0.1, .y = 0.05 * index, .width = 0.8, .height = 0.04},
                                ActivityContentRegion::main, 0, std::nullopt, std::nullopt));
  }
  observation.text = ActivityTextBlock::joinedText(observation.textEvidence->blocks);
  ActivitySegment segment;
  segment.observations.push_back(observation);
  return segment;
}

std::string distinctVerdict() {
  return R"({"message":{"role":"assistant","content":"{\"redundant\":false,\"secondMoreUseful\":false}"},)"
         R"("done_reason":"stop"})";
}

// Every retained detail repeats its document's identity.
TEST(SummarizeAnswerSize, ManyStatementsOfALongNamedDocumentStillFitOneLine) {
  for (const std::size_t idBytes : {300u, 8000u}) {
    const StandInAgentHome home;
    LoopbackHttpServer server({ScriptedResponse::json(R"({"models":[{"name":"served"}]})")});
    for (int verdict = 0; verdict < 40; ++verdict) server.enqueue(ScriptedResponse::json(distinctVerdict()));
    auto environment = home.variables();
    environment["TESSARYN_ON_DEVICE_MODEL"] = "served";
    environment["TESSARYN_ON_DEVICE_ENDPOINT"] = server.url("/");
    const auto result =
        runRecorder({"summarize"}, ActivityWire::encode(statementHeavySegment(idBytes)) + "\n", environment);
    ASSERT_EQ(result.termination.exitStatus, 0) << result.output.substr(0, 200);
    EXPECT_LE(result.output.size(), answerLineLimit) << idBytes;
    const auto summary = TessarynJSON::decode<ActivitySummary>(result.output.substr(0, result.output.size() - 1));
    const auto details = summary.details.value_or(ActivitySummaryDetails{});
    EXPECT_FALSE(details.retainedDetails.value_or(std::vector<ActivityRetainedDetail>{}).empty()) << idBytes;
  }
}

// One observation without text, of an app with a long name, and `sources` sources: the app's
// summary names every source, and its title and text name the app again.
ActivitySegment sourceHeavySegment(std::size_t sources) {
  ActivityObservation observation =
      ActivityObservation::make(Uuid::random(), morning(), "com.example.reader", repeated("界", 400), "Reading", "");
  std::vector<ActivitySourceReference> references;
  references.reserve(sources);
  for (std::size_t index = 0; index < sources; ++index) {
    references.push_back(ActivitySourceReference::make(
        ActivitySourceReference::Kind::web, "com.example.reader", "Page " + std::to_string(index),
        "https://example.com/" + std::to_string(index), morning(), {observation.id}));
  }
  observation.sourceReferences = std::move(references);
  ActivitySegment segment;
  segment.observations.push_back(observation);
  return segment;
}

// The most sources whose request still fits the request line.
std::size_t mostSourcesOfARequest() {
  std::size_t sources = 1;
  while (ActivityWire::encode(sourceHeavySegment(sources + 1)).size() + 1 <= answerLineLimit) ++sources;
  return sources;
}

// A summary must name every source of the segment, so a request made almost wholly of sources can
// have no summary that fits the answer line; it is answered as a failure instead of with a line
// the parent would refuse.
TEST(SummarizeAnswerSize, ASummaryThatCannotFitItsLineIsAFailureAndOneThatFitsNamesEverySource) {
  const StandInAgentHome home;
  const std::size_t most = mostSourcesOfARequest();
  const ActivitySegment full = sourceHeavySegment(most);
  // An absent summary encodes as the empty one, far within the line.
  const ActivitySummary unfitting = ActivityAttributionSummary::summary(full).value_or(ActivitySummary{});
  ASSERT_GT(ActivityWire::encode(unfitting).size() + 1, answerLineLimit) << "the case needs a summary past the line";
  const auto refused = runRecorder({"summarize"}, ActivityWire::encode(full) + "\n", home.variables());
  EXPECT_EQ(refused.termination.exitStatus, 1);
  EXPECT_EQ(refused.output, "{\"failure\":{\"code\":\"helperFailed\"}}\n");

  const std::size_t fewer = most * 9 / 10;
  const auto answered =
      runRecorder({"summarize"}, ActivityWire::encode(sourceHeavySegment(fewer)) + "\n", home.variables());
  ASSERT_EQ(answered.termination.exitStatus, 0) << answered.output.substr(0, 200);
  EXPECT_LE(answered.output.size(), answerLineLimit);
  const auto summary = TessarynJSON::decode<ActivitySummary>(answered.output.substr(0, answered.output.size() - 1));
  EXPECT_EQ(summary.sourceReferences.value_or(std::vector<ActivitySourceReference>{}).size(), fewer);
}

}  // namespace
}  // namespace tessaryn::testing
