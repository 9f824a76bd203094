#include "tessaryn/backends/local_model_server.hpp"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/activity/processing_failure_code.hpp"
#include "support/diary_fixtures.hpp"
#include "support/loopback_http_server.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/os/http_error.hpp"

namespace tessaryn {
namespace {

using Code = ActivityProcessingFailure::Code;
using testing::LoopbackHttpServer;
using testing::ScriptedResponse;

constexpr std::string_view validDraft =
    R"({"title":"Release work","description":"You worked on the release.","summary":"The release was prepared.",)"
    R"("priorContext":"","entities":[],"sections":[{"heading":"Release","items":[{"text":"The build failed at )"
    R"(step 0.","factIDs":["E0"]}]}],"openItems":[]})";

ActivityNarrativeSettings serverSettings(const LoopbackHttpServer& server, std::string model = "gemma3:4b") {
  return ActivityNarrativeSettings{.provider = "ollama", .model = std::move(model), .endpoint = server.url("/")};
}

/// A chat reply whose message holds `content`, with token counts.
std::string chatReply(std::string_view content, std::string_view doneReason = "stop") {
  json::Value reply = json::Value::Object{{"message", json::Value::Object{{"role", "assistant"}, {"content", content}}},
                                          {"done_reason", doneReason},
                                          {"prompt_eval_count", 120},
                                          {"eval_count", 30}};
  return json::encode(reply);
}

std::string tagsReply(const std::vector<std::string>& names) {
  std::string models;
  for (const std::string& name : names) {
    if (!models.empty()) models += ",";
    models += R"({"size":1,"name":)" + json::encode(json::Value(name)) + "}";
  }
  return R"({"models":[)" + models + "]}";
}

/// A port of this computer on which nothing listens: bound, then closed again.
std::uint16_t closedPort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  return ntohs(address.sin_port);
}

struct DebugLines {
  std::vector<std::string> lines;

  ActivityLocalModelServerSurroundings surroundings(std::string_view debugValue = "1") {
    ActivityLocalModelServerSurroundings result;
    result.environment = Environment::fromVariables({{"TESSARYN_NARRATIVE_DEBUG", std::string(debugValue)}});
    result.writeDebugLine = [this](std::string_view line) { lines.emplace_back(line); };
    return result;
  }
};

TEST(LocalModelServerClient, RefusesSettingsThatAreInvalidOrNameAnotherProvider) {
  const LoopbackHttpServer server;
  ActivityNarrativeSettings settings = serverSettings(server);
  for (const auto& change : std::vector<std::function<void(ActivityNarrativeSettings&)>>{
           [](auto& s) { s.provider = "apple"; },
           [](auto& s) { s.provider = "claude-subscription"; },
           [](auto& s) { s.endpoint = "http://192.168.1.2:11434"; },
           [](auto& s) { s.model = "a model"; },
       }) {
    ActivityNarrativeSettings changed = settings;
    change(changed);
    EXPECT_EQ(testing::failureCodeOf([&] { ActivityLocalModelServer(changed, false); }), Code::modelUnavailable);
  }
}

TEST(LocalModelServerClient, SendsTheChatRequestToTheEndpointsHostAndPort) {
  LoopbackHttpServer server(
      {ScriptedResponse::json(tagsReply({"gemma3:4b"})), ScriptedResponse::json(chatReply("{}"))});
  const ActivityNarrativeSettings settings = serverSettings(server);
  ASSERT_TRUE(ActivityLocalModelServer::status(settings, {}).available);
  ActivityLocalModelServer client(settings, false);
  const json::Value schema = json::Value::Object{{"type", "object"}};
  EXPECT_EQ(client.chat("System text.", "User text.", schema, 6000, {}), "{}");

  const std::vector<testing::RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/api/tags");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].target, "/api/chat");
  EXPECT_EQ(requests[1].headers.at("content-type"), "application/json");
  const json::Value expected = json::parse(R"({"model":"gemma3:4b","stream":false,"format":{"type":"object"},
      "think":false,"messages":[{"role":"system","content":"System text."},{"role":"user","content":"User text."}],
      "options":{"temperature":0,"num_ctx":65536,"num_predict":6000}})");
  const json::Value sent = json::parse(requests[1].body);
  EXPECT_EQ(sent, expected);
  EXPECT_TRUE(sent.at("options").at("temperature").isInteger());
}

TEST(LocalModelServerStatus, ReportsEveryProblemAsASentence) {
  struct Case {
    std::string name;
    ScriptedResponse reply;
    std::string model;
    ActivityNarrativeServerStatus expected;
  };
  std::vector<std::string> twelve;
  for (int index = 12; index > 0; --index) twelve.push_back("model-" + std::to_string(index + 10));
  std::vector<std::string> sortedTwelve = twelve;
  std::ranges::sort(sortedTwelve);
  const std::string unexpected = "The local model server returned an unexpected response.";
  const std::vector<Case> cases{
      {"listed",
       ScriptedResponse::json(tagsReply({"qwen3:8b", "gemma3:4b"})),
       "gemma3:4b",
       {true, "Local model server is ready with gemma3:4b.", {"gemma3:4b", "qwen3:8b"}}},
      {"listed with latest",
       ScriptedResponse::json(tagsReply({"gemma3:latest"})),
       "gemma3",
       {true, "Local model server is ready with gemma3.", {"gemma3:latest"}}},
      {"status ignored",
       ScriptedResponse::json(tagsReply({"gemma3"}), 404),
       "gemma3",
       {true, "Local model server is ready with gemma3.", {"gemma3"}}},
      {"bare name only",
       ScriptedResponse::json(tagsReply({"gemma3"})),
       "gemma3:latest",
       {false, "Model gemma3:latest is not installed on the local server. Installed: gemma3.", {"gemma3"}}},
      {"none installed",
       ScriptedResponse::json(tagsReply({})),
       "gemma3",
       {false, "Model gemma3 is not installed on the local server. Installed: .", {}}},
      {"twelve others",
       ScriptedResponse::json(tagsReply(twelve)),
       "gemma3",
       {false,
        "Model gemma3 is not installed on the local server. Installed: model-11, model-12, model-13, model-14, "
        "model-15, model-16, model-17, model-18.",
        sortedTwelve}},
      {"nameless entries skipped",
       ScriptedResponse::json(R"({"models":[{"size":1},{"name":"gemma3"}]})"),
       "gemma3",
       {true, "Local model server is ready with gemma3.", {"gemma3"}}},
      {"not an object", ScriptedResponse::json("[]"), "gemma3", {false, unexpected, {}}},
      {"no models", ScriptedResponse::json("{}"), "gemma3", {false, unexpected, {}}},
      {"models of texts", ScriptedResponse::json(R"({"models":["gemma3"]})"), "gemma3", {false, unexpected, {}}},
      {"flood", ScriptedResponse::flood(), "gemma3", {false, unexpected, {}}},
      {"redirect", ScriptedResponse::redirect("http://192.0.2.1/api/tags"), "gemma3", {false, unexpected, {}}},
  };
  for (const Case& example : cases) {
    LoopbackHttpServer server({example.reply});
    EXPECT_EQ(ActivityLocalModelServer::status(serverSettings(server, example.model), {}), example.expected)
        << example.name;
  }

  LoopbackHttpServer nonsense({ScriptedResponse::json("not json")});
  const ActivityNarrativeSettings settings = serverSettings(nonsense);
  EXPECT_EQ(ActivityLocalModelServer::status(settings, {}).detail,
            "The local model server at " + settings.endpoint + " is not reachable.");
}

TEST(LocalModelServerStatus, NamesTheEndpointAsConfiguredWhenNothingAnswers) {
  const std::string endpoint = "http://localhost:" + std::to_string(closedPort());
  const ActivityNarrativeSettings settings{.provider = "ollama", .model = "gemma3", .endpoint = endpoint};
  EXPECT_EQ(ActivityLocalModelServer::status(settings, {}),
            (ActivityNarrativeServerStatus{false, "The local model server at " + endpoint + " is not reachable.", {}}));

  const ActivityNarrativeSettings apple{.provider = "apple", .model = "gemma3", .endpoint = endpoint};
  EXPECT_EQ(ActivityLocalModelServer::status(apple, {}).detail, "Apple on-device synthesis is selected.");
  ActivityNarrativeSettings invalid = settings;
  invalid.endpoint = "http://example.com:11434";
  EXPECT_EQ(ActivityLocalModelServer::status(invalid, {}).detail, "The narrative model setting is invalid.");
}

TEST(LocalModelServerChat, MapsWhatTheServerSaysToFailureCodes) {
  struct Case {
    std::string name;
    ScriptedResponse reply;
    Code expected;
  };
  const std::vector<Case> cases{
      {"model not found", ScriptedResponse::json(R"({"error":"model 'x' NOT Found, try pulling it"})", 404),
       Code::modelUnavailable},
      {"other error", ScriptedResponse::json(R"({"error":"out of memory"})"), Code::helperFailed},
      {"server error without text", ScriptedResponse::json(R"({"message":{"content":"{}"}})", 500), Code::helperFailed},
      {"not an object", ScriptedResponse::json(R"(["x"])"), Code::invalidResponse},
      {"no message", ScriptedResponse::json(R"({"done":true})"), Code::invalidResponse},
      {"content of another type", ScriptedResponse::json(R"({"message":{"content":7}})"), Code::invalidResponse},
      {"cut at the output limit", ScriptedResponse::json(chatReply("{\"title\":", "length")), Code::contextLimit},
      {"flood", ScriptedResponse::flood(), Code::invalidResponse},
      {"a trailer past the limit",
       ScriptedResponse::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\nX-Long: " +
                             std::string(70'000, 'a') + "\r\n\r\n"),
       Code::invalidResponse},
  };
  for (const Case& example : cases) {
    LoopbackHttpServer server({example.reply});
    ActivityLocalModelServer client(serverSettings(server), false);
    EXPECT_EQ(testing::failureCodeOf([&] { client.chat("S", "U", json::Value::Object{}, 10, {}); }), example.expected)
        << example.name;
  }
}

TEST(LocalModelServerChat, ReadsARepliesUpToFourMebibytes) {
  const std::string head = chatReply("ok");
  const std::string exact = head.substr(0, head.size() - 1) + std::string(4194304 - head.size(), ' ') + "}";
  ASSERT_EQ(exact.size(), 4194304U);
  LoopbackHttpServer server({ScriptedResponse::json(exact), ScriptedResponse::json(exact + " ")});
  ActivityLocalModelServer client(serverSettings(server), false);
  EXPECT_EQ(client.chat("S", "U", json::Value::Object{}, 10, {}), "ok");
  EXPECT_EQ(testing::failureCodeOf([&] { client.chat("S", "U", json::Value::Object{}, 10, {}); }),
            Code::invalidResponse);
}

// A server may say it is still at work before it answers; the answer is what follows.
TEST(LocalModelServerChat, ReadsTheReplyThatFollowsInterimAnswers) {
  const std::string reply = chatReply("ok");
  LoopbackHttpServer server(
      {ScriptedResponse::raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\n\r\n"
                             "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                             "Content-Length: " +
                             std::to_string(reply.size()) + "\r\n\r\n" + reply)});
  EXPECT_EQ(ActivityLocalModelServer(serverSettings(server), false).chat("S", "U", {}, 10, {}), "ok");
}

TEST(LocalModelServerChat, PassesOnNonsenseRedirectsAndStalledExchanges) {
  LoopbackHttpServer nonsense({ScriptedResponse::json("<html>")});
  EXPECT_THROW(ActivityLocalModelServer(serverSettings(nonsense), false).chat("S", "U", {}, 10, {}),
               json::DecodingError);

  const auto kindOf = [](const ScriptedResponse& reply, const LocalModelExchangeLimits& limits) {
    LoopbackHttpServer server({reply});
    ActivityLocalModelServerSurroundings surroundings;
    surroundings.chatLimits = limits;
    try {
      ActivityLocalModelServer(serverSettings(server), false, surroundings).chat("S", "U", {}, 10, {});
    } catch (const HttpError& error) {
      return error.kind();
    }
    ADD_FAILURE() << "The exchange did not fail.";
    return HttpError::Kind::transport;
  };
  EXPECT_EQ(kindOf(ScriptedResponse::redirect("http://192.0.2.1/api/chat"), {}), HttpError::Kind::redirected);
  EXPECT_EQ(kindOf(ScriptedResponse::silence(), {.connectSeconds = 5, .silenceSeconds = 0.3, .totalSeconds = 5}),
            HttpError::Kind::silence);
  EXPECT_EQ(kindOf(ScriptedResponse::drip(chatReply("{}"), 0.05),
                   {.connectSeconds = 5, .silenceSeconds = 5, .totalSeconds = 0.5}),
            HttpError::Kind::deadline);
  EXPECT_EQ(kindOf(ScriptedResponse::repeat("HTTP/1.1 102 Processing\r\n\r\n", 0.01),
                   {.connectSeconds = 5, .silenceSeconds = 5, .totalSeconds = 0.5}),
            HttpError::Kind::deadline);
}

TEST(LocalModelServerChat, RetriesOnceWithTheServersThinkingDefault) {
  LoopbackHttpServer server({ScriptedResponse::json(R"({"error":"\"gemma3\" does not support thinking"})"),
                             ScriptedResponse::json(chatReply("answer"))});
  DebugLines debug;
  ActivityLocalModelServer client(serverSettings(server), false, debug.surroundings());
  EXPECT_EQ(client.chat("S", "U", json::Value::Object{}, 10, {}), "answer");

  const std::vector<testing::RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 2U);
  json::Value first = json::parse(requests[0].body);
  EXPECT_EQ(first.at("think"), json::Value(false));
  first.asObject().erase("think");
  EXPECT_EQ(json::parse(requests[1].body), first);
  // The second call was its own client's first.
  EXPECT_EQ(client.calls(), 0);
  EXPECT_EQ(debug.lines, std::vector<std::string>{"narrative call 1: prompt 120 tokens, output 30 tokens, done stop, "
                                                  "input 1 bytes\n"});
}

TEST(LocalModelServerChat, ARetriedRefusalIsJudgedByItsText) {
  LoopbackHttpServer server({ScriptedResponse::json(R"({"error":"thinking is not supported"})")});
  ActivityLocalModelServer client(serverSettings(server), false);
  EXPECT_EQ(testing::failureCodeOf([&] { client.chat("S", "U", json::Value::Object{}, 10, {}); }), Code::helperFailed);
  EXPECT_EQ(server.requests().size(), 2U);

  LoopbackHttpServer thinking({ScriptedResponse::json(R"({"error":"think: model not found"})")});
  ActivityLocalModelServer thinkingClient(serverSettings(thinking), true);
  EXPECT_EQ(testing::failureCodeOf([&] { thinkingClient.chat("S", "U", json::Value::Object{}, 10, {}); }),
            Code::modelUnavailable);
  EXPECT_EQ(thinking.requests().size(), 1U);
}

TEST(LocalModelServerChat, CountsTokensAndWritesOneDebugLinePerReply) {
  LoopbackHttpServer server({ScriptedResponse::json(R"({"message":{"content":"a"},"prompt_eval_count":5})"),
                             ScriptedResponse::json(chatReply("b", "length"))});
  DebugLines debug;
  ActivityLocalModelServer client(serverSettings(server), false, debug.surroundings());
  EXPECT_EQ(client.chat("S", "Ünïcode", json::Value::Object{}, 10, {}), "a");
  EXPECT_EQ(testing::failureCodeOf([&] { client.chat("S", "U", json::Value::Object{}, 10, {}); }), Code::contextLimit);

  EXPECT_EQ(client.calls(), 2);
  EXPECT_EQ(client.promptTokens(), 125);
  EXPECT_EQ(client.outputTokens(), 30);
  const std::vector<std::string> expected{
      "narrative call 1: prompt 5 tokens, output 0 tokens, done ?, input 9 bytes\n",
      "narrative call 2: prompt 120 tokens, output 30 tokens, done length, input 1 bytes\n",
  };
  EXPECT_EQ(debug.lines, expected);

  DebugLines quiet;
  ActivityLocalModelServer quietClient(serverSettings(server), false, quiet.surroundings("1 "));
  EXPECT_THROW(quietClient.chat("S", "U", json::Value::Object{}, 10, {}), ActivityProcessingFailure);
  EXPECT_TRUE(quiet.lines.empty());
}

TEST(LocalModelServerMemory, ATenMinuteDraftThatIsNoDraftIsAnInvalidResponseAndADaysIsPassedOn) {
  LoopbackHttpServer server({ScriptedResponse::json(chatReply(R"({"title":"No summary"})"))});
  ActivityLocalModelServer client(serverSettings(server), false);
  EXPECT_EQ(testing::failureCodeOf([&] { client.generateDraft("S", "U", {}); }), Code::invalidResponse);
  EXPECT_THROW(client.generateDailyDraft("S", "U", {}), json::DecodingError);

  const std::string sent = server.requests().at(0).body;
  EXPECT_EQ(json::parse(sent).at("format"), ActivityLocalModelServer::memorySchema());
  EXPECT_EQ(json::parse(sent).at("options").at("num_predict"), json::Value(6000));
}

TEST(LocalModelServerMemory, WritesATenMinuteMemoryUnderItsLabel) {
  LoopbackHttpServer server({ScriptedResponse::json(chatReply(validDraft))});
  ActivityLocalModelServer client(serverSettings(server), false);
  const ActivityMemoryResponse memory = client.synthesizeDiary(testing::diaryRequest(testing::numberedFacts(1)), {});
  EXPECT_EQ(memory.model, "Local model server · gemma3:4b");
  EXPECT_EQ(memory.modelCalls, 1);
  EXPECT_EQ(memory.draft.sections.at(0).items.at(0).factIDs, std::vector<std::string>{"f0"});
}

TEST(LocalModelServerMemory, ADayIsAskedAgainWithItsCachedPacketsUntilTheMemoryArrives) {
  LoopbackHttpServer server({ScriptedResponse::json(chatReply(validDraft))});
  ActivityDiaryRequest day =
      testing::diaryRequest(testing::numberedFacts(1200, std::string(300, 'x')), ActivityDiaryLevel::day);
  int slices = 0;
  for (;;) {
    ActivityLocalModelServer client(serverSettings(server), false);
    const ActivityDiaryResponse response = client.synthesizeDailyDiary(day, {});
    ++slices;
    if (response.memory) break;
    ASSERT_EQ(response.moreWork, true);
    ASSERT_TRUE(response.cachedPackets);
    ASSERT_LT(slices, 20);
    day.cachedPackets = response.cachedPackets;
  }
  EXPECT_GT(slices, 1);
}

}  // namespace
}  // namespace tessaryn
