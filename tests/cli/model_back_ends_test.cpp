// "summarize-diary" and "narrative-status" with the local model server and the subscription agents,
// run through the executable. The server is a scripted one on loopback; the agents are stand-ins in
// ".local/bin" of a temporary home, which is searched first, so no test can start a real agent.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "recorder_executable.hpp"
#include "support/loopback_http_server.hpp"
#include "support/stand_in_agent.hpp"
#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"
#include "tessaryn/foundation/os/process_descriptor.hpp"

namespace tessaryn::testing {
namespace {

constexpr std::string_view validDraft =
    R"({"title":"Release work","description":"You worked on the release.","summary":"The release was prepared.",)"
    R"("priorContext":"","entities":[],"sections":[{"heading":"Release","items":[{"text":"The build failed at )"
    R"(step 0.","factIDs":["E0"]}]}],"openItems":[]})";

/// Grace after SIGTERM or the parent's exit, and room for a busy machine.
constexpr double graceSeconds = 2.0;
constexpr double slackSeconds = 1.5;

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

std::string chatReply(std::string_view content) {
  return json::encode(json::Value(json::Value::Object{
      {"message", json::Value::Object{{"role", "assistant"}, {"content", content}}}, {"done_reason", "stop"}}));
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

  const std::vector<std::string> arguments = home.recordedArguments();
  const std::vector<std::string> expected{
      "-p",
      "--safe-mode",
      "--setting-sources",
      "",
      "--settings",
      R"({"disableAllHooks":true})",
      "--tools",
      "",
      "--strict-mcp-config",
      "--mcp-config",
      R"({"mcpServers":{}})",
      "--no-session-persistence",
      "--permission-mode",
      "dontAsk",
      "--model",
      "sonnet",
      "--output-format",
      "json",
      "--json-schema",
      home.recorded("schema"),
  };
  EXPECT_EQ(arguments, expected);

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

/// Whether a process of the group `group` is still alive: a zombie, which only waits for its
/// parent, does not count.
bool groupIsAlive(pid_t group) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid pgrp ...": the name may hold anything, so read after its last ")".
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    char state = 0;
    pid_t parent = 0;
    pid_t processGroup = 0;
    if (fields >> state >> parent >> processGroup && processGroup == group && state != 'Z') return true;
  }
  return false;
}

/// Whether the group is gone within a short while: SIGKILL takes a moment to end every member.
bool groupEnds(pid_t group) {
  const Deadline deadline = Deadline::after(1);
  while (groupIsAlive(group)) {
    if (deadline.hasPassed()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

/// Waits until the stand-in has started its generation and returns its process ID.
pid_t waitForGeneration(const StandInAgentHome& home) {
  const Deadline deadline = Deadline::after(30);
  while (!home.has("pid") || home.recorded("pid").empty() || home.recorded("pid").back() != '\n') {
    if (deadline.hasPassed()) throw std::runtime_error("The stand-in never started.");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::stoi(home.recorded("pid"));
}

TEST_F(AgentRunTest, SigtermInMidGenerationEndsTheAgentAndItsFolderWithinTheGrace) {
  home.set("sleep", "60");
  ChildSessionOptions options;
  options.error = {.keep = true};
  ChildProcessSession helper({.executable = recorderExecutable(),
                              .arguments = {"summarize-diary"},
                              .environment = helperEnvironment(),
                              .workingFolder = std::nullopt},
                             options);
  helper.write(claudeRequest(), Deadline::after(10));
  const pid_t agent = waitForGeneration(home);
  ASSERT_FALSE(home.leftoverPrivateFolders().empty());

  const double signalled = monotonicSeconds();
  ASSERT_EQ(::kill(helper.pid(), SIGTERM), 0);
  const std::optional<std::string> answer = helper.readLine(Deadline::after(graceSeconds + slackSeconds));
  while (helper.isRunning() && monotonicSeconds() - signalled < graceSeconds + slackSeconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(helper.isRunning());
  EXPECT_LT(monotonicSeconds() - signalled, graceSeconds + slackSeconds);
  if (answer) {
    EXPECT_EQ(*answer + "\n", failureLine("helperFailed"));
  }
  EXPECT_TRUE(groupEnds(agent));
  EXPECT_TRUE(home.leftoverPrivateFolders().empty());
}

TEST_F(AgentRunTest, TheParentsDeathInMidGenerationEndsTheAgentAndItsFolder) {
  home.set("sleep", "60");
  home.set("request", claudeRequest());
  ChildProcessSession parent({.executable = "/bin/sh",
                              .arguments = {"-c", R"("$0" summarize-diary < "$1" > /dev/null & echo $!; wait)",
                                            recorderExecutable().string(), (home.state() / "request").string()},
                              .environment = helperEnvironment(),
                              .workingFolder = std::nullopt});
  const std::optional<std::string> helperLine = parent.readLine(Deadline::after(10));
  ASSERT_TRUE(helperLine.has_value());
  const FileDescriptor helper = openPidDescriptor(std::stoi(helperLine.value_or("0")));
  const pid_t agent = waitForGeneration(home);

  // The helper shares the shell's process group, so only the shell itself is killed.
  const double killed = monotonicSeconds();
  ASSERT_EQ(::kill(parent.pid(), SIGKILL), 0);
  EXPECT_TRUE(waitReadable(helper.get(), Deadline::after(graceSeconds + slackSeconds)));
  EXPECT_LT(monotonicSeconds() - killed, graceSeconds + slackSeconds);
  EXPECT_TRUE(groupEnds(agent));
  EXPECT_TRUE(home.leftoverPrivateFolders().empty());
}

TEST(LocalServerRun, ADayIsSentAgainWithItsCachedPacketsUntilTheMemoryArrives) {
  LoopbackHttpServer server({ScriptedResponse::json(chatReply(validDraft))});
  const TemporaryFolder home("home");
  std::string request = diaryRequest(narrative("ollama", "gemma3:4b", server.url("")), "day", 1200, 300);
  int slices = 0;
  for (;;) {
    const ChildProcessResult result = runRecorder({"summarize-diary"}, request, environmentWithoutDesktop(home.path()));
    ASSERT_EQ(result.termination.exitStatus, 0) << result.output;
    json::Value answer = json::parse(result.output);
    ++slices;
    if (answer.find("memory")) break;
    ASSERT_EQ(answer.at("moreWork"), json::Value(true));
    ASSERT_LT(slices, 20);
    json::Value next = json::parse(request);
    next["cachedPackets"] = answer.at("cachedPackets");
    request = json::encode(next) + "\n";
  }
  EXPECT_GT(slices, 1);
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

}  // namespace
}  // namespace tessaryn::testing
