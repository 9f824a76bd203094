#include "tessaryn/platform/language_model/linux/served_language_model.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_http_server.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/json/value.hpp"

namespace tessaryn {
namespace {

using testing::LoopbackHttpServer;
using testing::ScriptedResponse;

constexpr const char* listing = R"({"models":[{"name":"other:7b"},{"name":"served:latest"}]})";

GenerationSchema verdictSchema() {
  return GenerationSchema::object({
      {"reasons", "Why.", GenerationSchema::arrayOf(GenerationSchema::string(), GenerationSchema::CountGuide{1, 2})},
      {"answer", "The verdict.", GenerationSchema::boolean()},
  });
}

ServedModelSettings settingsFor(const LoopbackHttpServer& server, std::string model = "served") {
  ServedModelSettings settings;
  settings.model = std::move(model);
  settings.endpoint = server.url("/");
  return settings;
}

ScriptedResponse chatReply(const std::string& content, const std::string& doneReason = "stop", int status = 200) {
  json::Value reply = json::Value::Object{};
  reply["message"]["role"] = "assistant";
  reply["message"]["content"] = content;
  reply["done_reason"] = doneReason;
  return ScriptedResponse::json(json::encode(reply), status);
}

json::Value ask(ServedLanguageModel& model, std::string_view prompt = "Is it?", std::int64_t tokens = 128) {
  return model.respond("Judge.", prompt, verdictSchema(), GenerationOptions{.maximumResponseTokens = tokens}, {});
}

LanguageModelError::Kind kindOfFailure(const ScriptedResponse& answer) {
  LoopbackHttpServer server({ScriptedResponse::json(listing), answer});
  ServedLanguageModel model(settingsFor(server));
  try {
    ask(model);
  } catch (const LanguageModelError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "the generation did not fail";
  return LanguageModelError::Kind::other;
}

TEST(ServedLanguageModel, IsAvailableOnlyWhenTheServerListsTheNamedModel) {
  LoopbackHttpServer server({ScriptedResponse::json(listing)});
  struct Case {
    std::optional<std::string> model;
    std::string endpoint;
    bool available;
    std::size_t listings;  ///< Requests the probe may make: none when nothing may be sent.
  };
  const Case cases[] = {
      {"served", server.url("/"), true, 1},           {"served:latest", server.url(""), true, 1},
      {"other", server.url("/"), false, 1},           {std::nullopt, server.url("/"), false, 0},
      {"-served; rm", server.url("/"), false, 0},     {"served", server.url("/api"), false, 0},
      {"served", "http://192.0.2.1:11434", false, 0},
  };
  std::size_t expectedRequests = 0;
  for (const Case& test : cases) {
    ServedModelSettings settings;
    settings.model = test.model;
    settings.endpoint = test.endpoint;
    ServedLanguageModel model(settings);
    EXPECT_EQ(model.isAvailable({}), test.available) << test.endpoint;
    EXPECT_EQ(model.isAvailable({}), test.available) << "asked again";
    expectedRequests += test.listings;
    EXPECT_EQ(server.requests().size(), expectedRequests) << test.endpoint;
  }
  EXPECT_EQ(server.requests().front().target, "/api/tags");
}

// The listing may be slow to come, but a stop ends the wait at once and is not taken for an answer.
TEST(ServedLanguageModel, AStoppedProbeEndsItsWaitAndIsMadeAgainAtTheNextAsk) {
  LoopbackHttpServer server({ScriptedResponse::silence(), ScriptedResponse::json(listing)});
  ServedLanguageModel model(settingsFor(server));
  std::stop_source stop;
  std::jthread stopper([&] {
    while (server.requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop.request_stop();
  });
  EXPECT_THROW(model.isAvailable(stop.get_token()), Cancelled);
  EXPECT_TRUE(model.isAvailable({}));
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(ServedModelSettings, ComeFromTheEnvironment) {
  const auto named = ServedModelSettings::fromEnvironment(Environment::fromVariables(
      {{"TESSARYN_ON_DEVICE_MODEL", "m:1b"}, {"TESSARYN_ON_DEVICE_ENDPOINT", "http://localhost:9/"}}, "/nowhere"));
  EXPECT_EQ(named.model, "m:1b");
  EXPECT_EQ(named.endpoint, "http://localhost:9/");
  const auto unnamed =
      ServedModelSettings::fromEnvironment(Environment::fromVariables({{"TESSARYN_ON_DEVICE_MODEL", ""}}, "/nowhere"));
  EXPECT_EQ(unnamed.model, std::nullopt);
  EXPECT_EQ(unnamed.endpoint, "http://127.0.0.1:11434");
}

TEST(ServedLanguageModel, AsksForTheSchemaInAWindowThatIsNeverCut) {
  LoopbackHttpServer server({ScriptedResponse::json(listing), chatReply(R"({"reasons":["seen"],"answer":true})")});
  ServedLanguageModel model(settingsFor(server));
  const auto value = ask(model, "Is it?", 256);
  EXPECT_TRUE(value.at("answer").asBool());

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].target, "/api/chat");
  const std::string& body = requests[1].body;
  // The schema's properties reach the server in their own order, not sorted.
  EXPECT_LT(body.find(R"("reasons":{"type":"array")"), body.find(R"("answer":{"type":"boolean")"));
  const auto request = json::parse(body);
  EXPECT_EQ(request.at("model").asString(), "served");
  EXPECT_FALSE(request.at("stream").asBool());
  EXPECT_FALSE(request.at("truncate").asBool());
  EXPECT_FALSE(request.at("shift").asBool());
  EXPECT_EQ(request.at("options").at("num_ctx").asInt64(), 16384);
  EXPECT_EQ(request.at("options").at("num_predict").asInt64(), 256);
  EXPECT_EQ(request.at("options").at("temperature").asDouble(), 0);
  EXPECT_EQ(request.at("format").at("required").asArray().size(), 2u);
  const auto& messages = request.at("messages").asArray();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].at("role").asString(), "system");
  EXPECT_EQ(messages[0].at("content").asString().rfind("Judge.", 0), 0u);
  EXPECT_NE(messages[0].at("content").asString().find(R"("minItems":1)"), std::string::npos);
  EXPECT_EQ(messages[1].at("role").asString(), "user");
  EXPECT_EQ(messages[1].at("content").asString(), "Is it?");
}

TEST(ServedLanguageModel, RefusesWhatWouldNotFitBeforeSendingIt) {
  LoopbackHttpServer server({ScriptedResponse::json(listing), chatReply(R"({"reasons":["x"],"answer":true})")});
  ServedLanguageModel model(settingsFor(server));
  const std::string longPrompt(ServedLanguageModel::contextTokens - 128, 'p');
  try {
    ask(model, longPrompt);
    ADD_FAILURE() << "an over-long prompt was sent";
  } catch (const LanguageModelError& error) {
    EXPECT_EQ(error.kind(), LanguageModelError::Kind::exceededContextWindowSize);
  }
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_NO_THROW(ask(model, std::string(8000, 'p')));
}

TEST(ServedLanguageModel, TellsAnAnswerOfTheWrongShapeFromAServerThatFailed) {
  using Kind = LanguageModelError::Kind;
  struct Case {
    const char* what;
    ScriptedResponse answer;
    Kind kind;
  };
  const Case cases[] = {
      {"cut at the length limit", chatReply(R"({"reasons":["x"],"answer":true})", "length"), Kind::decodingFailure},
      {"content not JSON", chatReply("yes, it is"), Kind::decodingFailure},
      {"wrong type", chatReply(R"({"reasons":["x"],"answer":"yes"})"), Kind::decodingFailure},
      {"count broken", chatReply(R"({"reasons":["x","y","z"],"answer":true})"), Kind::decodingFailure},
      {"property missing", chatReply(R"({"reasons":["x"]})"), Kind::decodingFailure},
      {"reply not JSON", ScriptedResponse::json("<html>"), Kind::decodingFailure},
      {"no message", ScriptedResponse::json(R"({"done":true})"), Kind::decodingFailure},
      {"flood", ScriptedResponse::flood(), Kind::decodingFailure},
      {"server error", ScriptedResponse::json(R"({"error":"model 'served' not found"})", 404), Kind::other},
      {"failed status", chatReply(R"({"reasons":["x"],"answer":true})", "stop", 500), Kind::other},
      {"failed status, no JSON", ScriptedResponse::json("<html>Bad gateway</html>", 502), Kind::other},
      {"redirect", ScriptedResponse::redirect("http://127.0.0.1:1/api/chat"), Kind::other},
  };
  for (const Case& test : cases) EXPECT_EQ(kindOfFailure(test.answer), test.kind) << test.what;
}

TEST(ServedLanguageModel, SendsNothingWhenNoModelIsServed) {
  LoopbackHttpServer server({ScriptedResponse::json(R"({"models":[]})")});
  ServedLanguageModel model(settingsFor(server));
  try {
    ask(model);
    ADD_FAILURE() << "a generation ran without a model";
  } catch (const LanguageModelError& error) {
    EXPECT_EQ(error.kind(), LanguageModelError::Kind::assetsUnavailable);
  }
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace tessaryn
