// "summarize-diary" and "narrative-status" with the local model server and the subscription agents,
// run through the executable; cancellation and the day's slices are in requests_test.cpp. The server is a scripted one
// on loopback; the agents are stand-ins in
// ".local/bin" of a temporary home, which is searched first, so no test can start a real agent.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "recorder_executable.hpp"
#include "support/loopback_http_server.hpp"
#include "support/stand_in_agent.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/backends/subscription_model.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/json/value.hpp"

namespace tessaryn::testing {
namespace {

constexpr std::string_view validDraft =
    R"({"title":"Release work","description":"You worked on the release.","summary":"The release was prepared.",)"
    R"("priorContext":"","entities":[],"sections":[{"heading":"Release","items":[{"text":"The build failed at )"
    R"(step 0.","factIDs":["E0"]}]}],"openItems":[]})";

json::Value narrative(std::string_view provider, std::string_view model,
                      std::string_view endpoint = "http://127.0.0.1:11434") {
  return json::Value::Object{{"provider", provider}, {"model", model}, {"endpoint", endpoint}};
}

/// A request of `level` with `count` facts, each of `padding` more characters.
std::string diaryRequest(const json::Value& settings, std::string_view level = "10min", int count = 1,
                         std::size_t padding = 0) {
  std::string candidates;
  for (int index = 0; index < count; ++index) {
    const std::string text = "The build failed at step " + std::to_string(index) + "." + std::string(padding, 'x');
    if (!candidates.empty()) candidates += ",";
    candidates += R"({"id":"f)" + std::to_string(index) + R"(","text":)" + json::encode(json::Value(text)) +
                  R"(,"subject":"Release checklist","observedAt":"2026-01-02T09:00:0)" + std::to_string(index % 10) +
                  R"(.000Z","evidenceBasis":"visibleMaterial"})";
  }
  const std::string id = level == "day" ? "day-1767312000" : "10min-1767344400";
  return R"({"id":")" + id + R"(","revision":"r1","level":")" + std::string(level) + R"(","candidates":[)" +
         candidates + R"(],"narrative":)" + json::encode(settings) + "}\n";
}

std::string failureLine(std::string_view code) { return R"({"failure":{"code":")" + std::string(code) + "\"}}\n"; }

class AgentRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home.installAgent("claude");
    home.set("signin.out", R"({"loggedIn":true,"authMethod":"claude.ai"})");
    home.set("answer", R"({"is_error":false,"subtype":"success","structured_output":)" + std::string(validDraft) + "}");
  }

  /// The helper's environment: the home of the stand-ins, and variables that must not reach them.
  ProcessEnvironment helperEnvironment() const {
    ProcessEnvironment environment = home.variables();
    environment.emplace("LANG", "C.UTF-8");
    environment.emplace("LC_CTYPE", "C.UTF-8");
    environment.emplace("CLAUDE_CONFIG_DIR", (home.home() / "elsewhere").string());
    environment.emplace("CLAUDE_CODE_SAFE_MODE", "0");
    environment.emplace("ANTHROPIC_API_KEY", "must-not-reach-the-agent");
    return environment;
  }

  std::string claudeRequest() const { return diaryRequest(narrative("claude-subscription", "sonnet")); }

  StandInAgentHome home;
};

TEST_F(AgentRunTest, NarrativeStatusAsksTheAgentForItsSignIn) {
  const ChildProcessResult result = runRecorder(
      {"narrative-status"}, json::encode(narrative("claude-subscription", "sonnet")) + "\n", helperEnvironment());
  EXPECT_EQ(result.termination.exitStatus, 0);
  EXPECT_EQ(json::parse(result.output),
            json::parse(R"({"available":true,"models":[],"detail":"Claude subscription \u00b7 sonnet: subscription )"
                        R"(sign-in is ready. Model access is checked when a memory runs. Retained Activity text )"
                        R"(will be sent to this provider."})"));
}

TEST_F(AgentRunTest, TheAgentSeesTheFixedArgumentsTheAllowedEnvironmentAndThePrompt) {
  const ChildProcessResult result = runRecorder({"summarize-diary"}, claudeRequest(), helperEnvironment());
  ASSERT_EQ(result.termination.exitStatus, 0) << result.output;
  const json::Value answer = json::parse(result.output);
  EXPECT_EQ(answer.at("model"), json::Value("Claude subscription \u00B7 sonnet"));
  EXPECT_EQ(answer.at("revision"), json::Value("r1"));

  // The list itself is the back end's own and is checked there; this shows the executable hands it on.
  EXPECT_EQ(home.recordedArguments(),
            ActivitySubscriptionModel::arguments("claude-subscription", "sonnet", home.recorded("schema"), {}));

  std::map<std::string, std::string> environment = home.recordedEnvironment();
  environment.erase("PWD");  // the stand-in's shell adds it
  const std::map<std::string, std::string> allowed{
      {"HOME", home.home().string()},
      {"PATH", "/usr/bin:/bin"},
      {"TMPDIR", home.temporary().string()},
      {"LANG", "C.UTF-8"},
      {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"},
      {"CLAUDE_CODE_SAFE_MODE", "1"},
  };
  EXPECT_EQ(environment, allowed);

  const std::string input = home.recorded("stdin");
  EXPECT_NE(input.find("\n\n"), std::string::npos);
  EXPECT_NE(input.find("The build failed at step 0."), std::string::npos);
  EXPECT_TRUE(home.leftoverPrivateFolders().empty());
}

TEST(LocalServerRun, AServerThatFloodsRedirectsOrAnswersNonsenseGivesItsFailureCode) {
  struct Case {
    std::string name;
    ScriptedResponse reply;
    std::string code;
  };
  const std::vector<Case> cases{
      {"flood", ScriptedResponse::flood(), "invalidResponse"},
      {"redirect", ScriptedResponse::redirect("http://192.0.2.1/api/chat"), "helperFailed"},
      {"nonsense", ScriptedResponse::json("<html>busy</html>"), "helperFailed"},
      {"not an object", ScriptedResponse::json("[1]"), "invalidResponse"},
      {"unknown model", ScriptedResponse::json(R"({"error":"model \"gemma3:4b\" not found"})", 404),
       "modelUnavailable"},
  };
  const TemporaryFolder home("home");
  for (const Case& example : cases) {
    LoopbackHttpServer server({example.reply});
    const ChildProcessResult result =
        runRecorder({"summarize-diary"}, diaryRequest(narrative("ollama", "gemma3:4b", server.url(""))),
                    environmentWithoutDesktop(home.path()));
    EXPECT_EQ(result.termination.exitStatus, 1) << example.name;
    EXPECT_EQ(result.output, failureLine(example.code)) << example.name;
  }
}

// 60,000 names make a reply of about 2.5 MB, within what a server may send, and far past the line
// the parent reads: the answer keeps as many of the sorted names as the line holds.
TEST(LocalServerRun, AServerListingMoreModelsThanTheAnswerLineHoldsGivesTheFirstSortedNamesThatFit) {
  constexpr std::size_t answerLineLimit = 65536;
  std::vector<std::string> names;
  names.reserve(60001);
  for (int index = 0; index < 60000; ++index) names.push_back("model-" + std::to_string(100000 + index) + ":8b");
  std::string listing = R"({"models":[{"name":"gemma3:4b"})";
  for (auto name = names.rbegin(); name != names.rend(); ++name)
    listing += R"(,{"name":")" + *name + R"(","size":4000000000})";
  listing += "]}";
  ASSERT_GT(listing.size(), 2'000'000u);
  LoopbackHttpServer server({ScriptedResponse::json(listing)});
  const TemporaryFolder home("home");
  const ChildProcessResult result =
      runRecorder({"narrative-status"}, json::encode(narrative("ollama", "gemma3:4b", server.url(""))) + "\n",
                  environmentWithoutDesktop(home.path()));
  ASSERT_EQ(result.termination.exitStatus, 0) << result.output.substr(0, 200);
  EXPECT_LE(result.output.size(), answerLineLimit);
  const json::Value answer = json::parse(result.output);
  EXPECT_EQ(answer.at("available"), json::Value(true));
  EXPECT_EQ(answer.at("detail"), json::Value("Local model server is ready with gemma3:4b."));
  // The configured model sorts before the others, which the server listed backwards.
  names.insert(names.begin(), "gemma3:4b");
  const auto& kept = answer.at("models").asArray();
  ASSERT_GT(kept.size(), 1000u);
  ASSERT_LT(kept.size(), names.size());
  for (std::size_t index = 0; index < kept.size(); ++index) ASSERT_EQ(kept[index], json::Value(names[index])) << index;
  // The next name, its quotes and its comma would not have fitted.
  EXPECT_GT(result.output.size() + names[kept.size()].size() + 3, answerLineLimit);
}

}  // namespace
}  // namespace tessaryn::testing
