#include <gtest/gtest.h>

#include <string>

#include "scripted_language_model.hpp"
#include "support/activity/processing_failure_code.hpp"
#include "support/diary_fixtures.hpp"
#include "support/loopback_http_server.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/backends/local_summarizer.hpp"
#include "tessaryn/foundation/json/coding.hpp"

namespace tessaryn {
namespace {

using Code = ActivityProcessingFailure::Code;
using testing::LoopbackHttpServer;
using testing::ScriptedLanguageModel;
using testing::ScriptedResponse;

constexpr std::string_view validDraft =
    R"({"title":"Release work","description":"You worked on the release.","summary":"The release was prepared.",)"
    R"("priorContext":"","entities":[],"sections":[{"heading":"Release","items":[{"text":"The build failed at )"
    R"(step 0.","factIDs":["E0"]}]}],"openItems":[]})";

std::string chatReply(std::string_view content) {
  json::Value reply = json::Value::Object{};
  reply["message"]["content"] = content;
  reply["done_reason"] = "stop";
  return json::encode(reply);
}

Code failureOf(ScriptedLanguageModel& model, const ActivityDiaryRequest& request) {
  return testing::failureCodeOf([&] { ActivityLocalSummarizer::summarizeDiary(model, request, {}); });
}

TEST(SummarizeDiary, TheOnDeviceRoadNeedsTheModelAndValidSettings) {
  ScriptedLanguageModel model;
  model.available = false;
  auto request = testing::diaryRequest(testing::numberedFacts(2));
  EXPECT_EQ(failureOf(model, request), Code::modelUnavailable);

  model.available = true;
  request.narrative =
      ActivityNarrativeSettings{.provider = "apple", .model = "gemma4:12b", .endpoint = "http://192.0.2.1"};
  EXPECT_EQ(failureOf(model, request), Code::modelUnavailable);
  request.narrative->provider = "claude-subscription";
  request.narrative->model = "-p";
  EXPECT_EQ(failureOf(model, request), Code::subscriptionUnavailable);  // read as an option otherwise
  EXPECT_TRUE(model.calls.empty());
}

TEST(SummarizeDiary, TheOnDeviceNarrativeIsWrittenAndCheckedByTheModel) {
  ScriptedLanguageModel model;
  json::Value claims = json::Value::Object{};
  claims["claims"] = json::Value::Array{
      json::Value::Object{{"text", "The build failed at step 0."}, {"factIDs", json::Value::Array{"E0"}}}};
  json::Value supported = json::Value::Object{};
  supported["supported"] = json::Value::Array{0};
  model.answers = {claims, supported};
  const auto response =
      ActivityLocalSummarizer::summarizeDiary(model, testing::diaryRequest(testing::numberedFacts(1)), {});
  EXPECT_EQ(response.model, "Apple on-device narrative · model-reviewed support");
  ASSERT_EQ(model.calls.size(), 2u);
  EXPECT_EQ(model.calls[0].maximumResponseTokens, 1400);
  EXPECT_EQ(model.calls[1].maximumResponseTokens, 128);
}

TEST(SummarizeDiary, ATenMinuteMemoryOfTheLocalServerAnswersInTheDiarysForm) {
  LoopbackHttpServer server({ScriptedResponse::json(chatReply(validDraft))});
  ScriptedLanguageModel model;
  auto request = testing::diaryRequest(testing::numberedFacts(1));
  request.narrative =
      ActivityNarrativeSettings{.provider = "ollama", .model = "gemma3:4b", .endpoint = server.url("/")};
  auto response = ActivityLocalSummarizer::summarizeDiary(model, request, {});
  EXPECT_EQ(response.revision, "r1");
  EXPECT_TRUE(response.factIDs.empty());
  EXPECT_EQ(response.model, "Local model server · gemma3:4b");
  ASSERT_TRUE(response.memory);
  EXPECT_EQ(response.modelCalls, response.memory.value_or(ActivityMemoryResponse{}).modelCalls);
  EXPECT_EQ(response.contextRevision, std::nullopt);
  EXPECT_FALSE(response.claims);

  request.context = ActivityDiaryContext{
      .id = "10min-1767343800", .revision = "c4", .endedAt = testing::morning(), .text = "Earlier."};
  EXPECT_EQ(ActivityLocalSummarizer::summarizeDiary(model, request, {}).contextRevision, "c4");
  EXPECT_TRUE(model.calls.empty());
}

}  // namespace
}  // namespace tessaryn
