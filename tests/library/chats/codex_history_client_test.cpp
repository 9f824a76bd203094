#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripted_codex.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/library/chats/codex/codex_history_client.hpp"

namespace tessaryn {
namespace {

using json::Value;
using testing::ScriptedCodex;

template <class Failure>
std::string failureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "no failure";
}

const std::string stopped = "Codex collection stopped or timed out. No inference was requested.";

TEST(CodexHistoryClient, SpeaksSortedLinesAndSkipsWhatIsNotItsAnswer) {
  const ScriptedCodex server(Value::Object{{"noise", true}});
  CodexHistoryClient client = CodexHistoryClient::launch(server.executable(), server.options());
  const Value::Object result = client.request("thread/list", {{"limit", 2}, {"archived", false}});
  EXPECT_EQ(result.at("data"), Value(Value::Array{}));
  EXPECT_EQ(client.sequence(), 2);

  // A method outside the four is refused before anything is written, and takes no id.
  EXPECT_EQ(failureOf<CodexFatalFailure>([&] { client.request("turn/start", {}); }),
            "Only read-only transcript methods are allowed.");
  EXPECT_EQ(client.sequence(), 2);
  client.close();

  const std::vector<std::string> expected = {
      R"({"id":1,"method":"initialize","params":{"capabilities":{"experimentalApi":true},)"
      R"("clientInfo":{"name":"tessaryn_transcript_reader","title":"Tessaryn transcript collection",)"
      R"("version":"0.2.0"}}})",
      R"({"method":"initialized"})",
      R"({"id":2,"method":"thread\/list","params":{"archived":false,"limit":2}})",
  };
  EXPECT_EQ(server.receivedLines(), expected);
}

TEST(CodexHistoryClient, TellsRefusalsFromBrokenAnswers) {
  const ScriptedCodex server(
      Value::Object{{"replies", Value::Object{
                                    {"thread/read", R"({"id":ID,"error":{"message":"no"}})"},
                                    {"thread/turns/list", R"({"id":ID,"error":"x","result":{}})"},
                                    {"thread/list", R"({"id":ID,"result":[]})"},
                                }}});
  CodexHistoryClient client = CodexHistoryClient::launch(server.executable(), server.options());
  EXPECT_EQ(failureOf<CodexReadFailure>([&] { client.request("thread/read", {}); }),
            "Codex read-only history request failed (code 0).");
  // An "error" that is not an object is ignored and the result decides.
  EXPECT_EQ(client.request("thread/turns/list", {}), Value::Object{});
  EXPECT_EQ(failureOf<CodexFatalFailure>([&] { client.request("thread/list", {}); }),
            "Unsupported Codex app-server response.");
}

TEST(CodexHistoryClient, NeverAnswersARequestFromTheServer) {
  const ScriptedCodex server(
      Value::Object{{"before", Value::Object{{"thread/list", Value::Array{R"({"id":2,"method":"exec/approve"})"}}}}});
  CodexHistoryClient client = CodexHistoryClient::launch(server.executable(), server.options());
  EXPECT_EQ(failureOf<CodexFatalFailure>([&] { client.request("thread/list", {}); }),
            "Codex requested an action during read-only collection. Nothing was approved.");
}

TEST(CodexHistoryClient, SkipsAnOversizedLineAndReadsOn) {
  const std::string huge = R"({"id":0,"result":{"pad":")" + std::string(20'000, 'x') + R"("}})";
  const ScriptedCodex server(Value::Object{
      {"before", Value::Object{{"thread/list", Value::Array{huge}}, {"thread/read", Value::Array{"not json"}}}}});
  CodexClientOptions options = server.options();
  options.maximumResponseBytes = 4096;
  CodexHistoryClient client = CodexHistoryClient::launch(server.executable(), options);
  EXPECT_EQ(failureOf<TessarynError>([&] { client.request("thread/list", {}); }),
            "Configuration error: Codex turn response exceeds 256 MiB. This conversation was not imported.");
  // The answer to the failed request is a late answer now, skipped by the next one.
  EXPECT_TRUE(client.request("thread/turns/list", {{"threadId", "t"}}).contains("data"));
  EXPECT_THROW(client.request("thread/read", {{"threadId", "t"}}), json::DecodingError);
  EXPECT_TRUE(client.request("thread/turns/list", {{"threadId", "t"}}).contains("data"));
}

TEST(CodexHistoryClient, FailsWhenTheServerEndsInsideAnOversizedLine) {
  const ScriptedCodex server(Value::Object{{"unfinished", Value::Object{{"thread/list", std::string(10'000, 'x')}}}});
  CodexClientOptions options = server.options();
  options.maximumResponseBytes = 4096;
  CodexHistoryClient client = CodexHistoryClient::launch(server.executable(), options);
  EXPECT_EQ(failureOf<CodexFatalFailure>([&] { client.request("thread/list", {}); }),
            "Codex collection stopped during an oversized response.");
  EXPECT_EQ(failureOf<CodexFatalFailure>([&] { client.request("thread/list", {}); }), stopped);
}

TEST(CodexHistoryClient, KillsAndReapsAHangingServerAtItsDeadline) {
  const ScriptedCodex server(Value::Object{{"hangOn", "thread/list"}});
  CodexHistoryClient client = CodexHistoryClient::launch(server.executable(), server.options(1.0));
  const pid_t pid = server.pid();
  EXPECT_EQ(failureOf<CodexFatalFailure>([&] { client.request("thread/list", {}); }), stopped);
  EXPECT_FALSE(testing::processExists(pid));
  EXPECT_EQ(failureOf<CodexFatalFailure>([&] { client.request("thread/list", {}); }), stopped);

  const ScriptedCodex silent(Value::Object{{"hangOn", "initialize"}});
  EXPECT_EQ(failureOf<CodexFatalFailure>([&] { CodexHistoryClient::launch(silent.executable(), silent.options(0.5)); }),
            stopped);
  EXPECT_FALSE(testing::processExists(silent.pid()));
}

TEST(CodexHistoryClient, FailsToLaunchWhatIsNotThere) {
  testing::TemporaryFolder folder;
  EXPECT_THROW(CodexHistoryClient::launch(folder / "codex"), std::system_error);
}

}  // namespace
}  // namespace tessaryn
