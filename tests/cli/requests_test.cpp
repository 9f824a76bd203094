// The request subcommands, run through the executable: a scripted model server on loopback and
// stand-in agents in a temporary home stand in for every model.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "recorder_executable.hpp"
#include "support/diary_fixtures.hpp"
#include "support/loopback_http_server.hpp"
#include "support/stand_in_agent.hpp"
#include "support/temporary_folder.hpp"
#include "tessaryn/activity/diary/diary_response.hpp"
#include "tessaryn/activity/records/segment.hpp"
#include "tessaryn/activity/records/summary.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/os/process_descriptor.hpp"

namespace tessaryn::testing {
namespace {

constexpr double graceSeconds = 2.0;
/// Time beyond the grace for a busy machine to start and end the processes.
constexpr double slackSeconds = 3.0;

constexpr std::string_view validDraft =
    R"({"title":"Release work","description":"You worked on the release.","summary":"The release was prepared.",)"
    R"("priorContext":"","entities":[],"sections":[{"heading":"Release","items":[{"text":"The build failed at )"
    R"(step 0.","factIDs":["E0"]}]}],"openItems":[]})";
constexpr std::string_view claudeSignedIn = R"({"loggedIn":true,"authMethod":"claude.ai"})";

std::string line(const std::string& json) { return json + "\n"; }

std::string chatReply(std::string_view content, std::string_view doneReason = "stop") {
  json::Value reply = json::Value::Object{};
  reply["message"]["role"] = "assistant";
  reply["message"]["content"] = content;
  reply["done_reason"] = doneReason;
  return json::encode(reply);
}

std::string repeatVerdict(bool redundant) {
  return chatReply(redundant ? R"({"redundant":true,"secondMoreUseful":false})"
                             : R"({"redundant":false,"secondMoreUseful":false})");
}

ActivitySegment segmentOf(std::vector<std::string> blocks, bool typed = false) {
  ActivityObservation observation =
      ActivityObservation::make(Uuid::random(), morning(), "com.example.editor", "Editor", "Release plan", "");
  if (!blocks.empty()) {
    observation.textEvidence = ActivityTextEvidence{};
    for (auto& text : blocks) {
      observation.textEvidence->blocks.push_back(ActivityTextBlock::make(
          Uuid::random(), std::move(text), ActivityCaptureMethod::accessibility,
          ActivityTextBounds{.x = 0.1,
                             .y = 0.05 * static_cast<double>(observation.textEvidence->blocks.size()),
                             .width = 0.8,
                             .height = 0.04},
          ActivityContentRegion::main, 0, std::nullopt, std::nullopt));
    }
    observation.text = ActivityTextBlock::joinedText(observation.textEvidence->blocks);
  }
  ActivityInteraction interaction;
  interaction.id = Uuid::random();
  interaction.timestamp = morning(-1);
  interaction.kind = ActivityInteraction::Kind::activationAttempt;
  interaction.target = "Save";
  if (typed) interaction.payload = "";
  observation.interactions = std::vector<ActivityInteraction>{interaction};
  ActivitySegment segment;
  segment.observations.push_back(observation);
  return segment;
}

// Statements that may repeat each other, so that the model is asked about them.
ActivitySegment similarStatements() {
  return segmentOf({"The cache rewrite keeps the old format.", "The parser rewrite keeps the old format.",
                    "The importer rewrite keeps the old format."});
}

ProcessEnvironment withServedModel(const StandInAgentHome& home, const LoopbackHttpServer& server) {
  auto environment = home.variables();
  environment["TESSARYN_ON_DEVICE_MODEL"] = "served";
  environment["TESSARYN_ON_DEVICE_ENDPOINT"] = server.url("/");
  return environment;
}

json::Value answerOf(const ChildProcessResult& result) {
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
  return json::parse(result.output);
}

std::string failureCode(const ChildProcessResult& result) {
  EXPECT_EQ(result.termination.exitStatus, 1) << result.output;
  return answerOf(result).at("failure").at("code").asString();
}

TEST(ModelStatus, TellsWhetherTheServedModelIsListed) {
  const StandInAgentHome home;
  const struct {
    std::string listing;
    std::string availability;
  } cases[] = {
      {R"({"models":[{"name":"served:latest"}]})", "available"},
      {R"({"models":[{"name":"other:latest"}]})", "unavailable"},
  };
  for (const auto& c : cases) {
    LoopbackHttpServer server({ScriptedResponse::json(c.listing)});
    const auto result = runRecorder({"model-status"}, "", withServedModel(home, server));
    EXPECT_EQ(result.termination.exitStatus, 0);
    EXPECT_EQ(result.output, "{\"availability\":\"" + c.availability + "\"}\n") << c.listing;
  }
}

TEST(SummarizeRequest, RefusesALineItCannotRead) {
  const StandInAgentHome home;
  const std::string refused = "{\"error\":\"Invalid activity segment.\"}\n";
  for (const std::string& input :
       {std::string(), std::string("{}"), std::string("not json\n"), std::string(70000, ' ') + "\n"}) {
    const auto result = runRecorder({"summarize"}, input, home.variables());
    EXPECT_EQ(result.termination.exitStatus, 1);
    EXPECT_EQ(result.output, refused) << input.substr(0, 20);
  }
}

TEST(SummarizeRequest, TakesALineOfSixtyFourKibibytesAndNoMore) {
  constexpr std::size_t limit = 65536;
  const StandInAgentHome home;
  const std::string segment = json::encode(segmentOf({}));
  // A key the record does not know is passed over, so it pads the line to any length.
  const auto padded = [&](std::size_t length) {
    const std::string head = R"({"padding":")";
    const std::string tail = "\"," + segment.substr(1);
    return head + std::string(length - head.size() - tail.size(), 'x') + tail;
  };
  const auto taken = runRecorder({"summarize"}, line(padded(limit)), home.variables());
  EXPECT_EQ(taken.termination.exitStatus, 0) << taken.output;
  const auto refused = runRecorder({"summarize"}, line(padded(limit + 1)), home.variables());
  EXPECT_EQ(refused.termination.exitStatus, 1);
  EXPECT_EQ(refused.output, "{\"error\":\"Invalid activity segment.\"}\n");
}

TEST(SummarizeRequest, WithoutAModelOnlyASegmentWithNothingToReadIsSummarised) {
  const StandInAgentHome home;
  const auto plain = runRecorder({"summarize"}, line(json::encode(segmentOf({}))), home.variables());
  ASSERT_EQ(plain.termination.exitStatus, 0) << plain.output;
  EXPECT_EQ(answerOf(plain).at("model").asString(), "Local interaction evidence (no model)");

  EXPECT_EQ(failureCode(runRecorder({"summarize"}, line(json::encode(segmentOf({}, true))), home.variables())),
            "modelUnavailable");
  EXPECT_EQ(failureCode(runRecorder({"summarize"}, line(json::encode(similarStatements())), home.variables())),
            "modelUnavailable");
}

TEST(SummarizeRequest, AsksTheServedModelAndTriesOnceMoreAfterAnAnswerOfTheWrongShape) {
  const StandInAgentHome home;
  LoopbackHttpServer server({ScriptedResponse::json(R"({"models":[{"name":"served:latest"}]})"),
                             ScriptedResponse::json(chatReply("not the verdict")),
                             ScriptedResponse::json(repeatVerdict(false))});
  const auto result =
      runRecorder({"summarize"}, line(json::encode(similarStatements())), withServedModel(home, server));
  ASSERT_EQ(result.termination.exitStatus, 0) << result.output;
  EXPECT_EQ(answerOf(result).at("model").asString(), "Source-ranked recall with Apple on-device semantic checks");

  const auto requests = server.requests();
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests[0].target, "/api/tags");
  for (std::size_t index = 1; index < requests.size(); ++index) EXPECT_EQ(requests[index].target, "/api/chat");
  const auto chat = json::parse(requests[1].body);
  EXPECT_EQ(chat.at("options").at("num_ctx").asInt64(), 16384);
  EXPECT_EQ(chat.at("messages").asArray()[1].at("content").asString().rfind("FIRST:\n", 0), 0u);
}

TEST(SummarizeRequest, AServerThatMisbehavesGivesItsFailureCode) {
  struct Case {
    ScriptedResponse answer;
    std::string code;
  };
  const Case cases[] = {
      {ScriptedResponse::flood(), "invalidResponse"},
      {ScriptedResponse::json("<html>nonsense</html>"), "invalidResponse"},
      {ScriptedResponse::json(chatReply(R"({"redundant":true,"secondMoreUseful":false})", "length")),
       "invalidResponse"},
      {ScriptedResponse::redirect("http://192.0.2.1/api/chat"), "helperFailed"},
      {ScriptedResponse::json(R"({"error":"out of memory"})", 500), "helperFailed"},
  };
  for (const Case& test : cases) {
    const StandInAgentHome home;
    LoopbackHttpServer server({ScriptedResponse::json(R"({"models":[{"name":"served"}]})"), test.answer});
    const auto result =
        runRecorder({"summarize"}, line(json::encode(similarStatements())), withServedModel(home, server));
    EXPECT_EQ(failureCode(result), test.code);
  }
}

TEST(DiaryRequest, TakesLongLinesThatOtherRequestsRefuse) {
  const StandInAgentHome home;
  auto request = diaryRequest(numberedFacts(1));
  request.id = std::string(70000, 'x');
  // Accepted, then refused by the on-device road, which has no model here.
  EXPECT_EQ(failureCode(runRecorder({"summarize-diary"}, line(json::encode(request)), home.variables())),
            "modelUnavailable");
  const std::string settings = R"({"provider":"ollama","model":")" + std::string(70000, 'm') + R"("})";
  const auto refused = runRecorder({"narrative-status"}, line(settings), home.variables());
  EXPECT_EQ(refused.termination.exitStatus, 1);
  EXPECT_EQ(refused.output, "{\"error\":\"Invalid narrative settings.\"}\n");
  EXPECT_EQ(runRecorder({"summarize-diary"}, "{\"id\":1}\n", home.variables()).output,
            "{\"error\":\"Invalid diary request.\"}\n");
}

TEST(DiaryRequest, TakesALineOfEightMebibytesAndNoMore) {
  constexpr std::size_t limit = 8388608;
  const StandInAgentHome home;
  auto request = diaryRequest(numberedFacts(1));
  request.id = "";
  const std::size_t bare = json::encode(request).size();
  request.id = std::string(limit - bare, 'x');
  const std::string whole = json::encode(request);
  ASSERT_EQ(whole.size(), limit);
  EXPECT_EQ(failureCode(runRecorder({"summarize-diary"}, line(whole), home.variables())), "modelUnavailable");
  request.id.push_back('x');
  const auto refused = runRecorder({"summarize-diary"}, line(json::encode(request)), home.variables());
  EXPECT_EQ(refused.termination.exitStatus, 1);
  EXPECT_EQ(refused.output, "{\"error\":\"Invalid diary request.\"}\n");
}

TEST(DiaryRequest, ADayIsSentAgainWithItsCachedPacketsUntilTheMemoryArrives) {
  const StandInAgentHome home;
  LoopbackHttpServer server({ScriptedResponse::json(chatReply(validDraft))});
  auto day = diaryRequest(numberedFacts(1200, std::string(300, 'x')), ActivityDiaryLevel::day);
  day.narrative = ActivityNarrativeSettings{.provider = "ollama", .model = "gemma3:4b", .endpoint = server.url("/")};
  int runs = 0;
  for (;;) {
    const auto result = runRecorder({"summarize-diary"}, line(json::encode(day)), home.variables());
    ASSERT_EQ(result.termination.exitStatus, 0) << result.output;
    const auto response = TessarynJSON::decode<ActivityDiaryResponse>(result.output);
    ++runs;
    if (response.memory) break;
    ASSERT_EQ(response.moreWork, true);
    ASSERT_TRUE(response.cachedPackets);
    ASSERT_LT(runs, 20);
    day.cachedPackets = response.cachedPackets;
  }
  EXPECT_GT(runs, 1);
}

// The processes whose command line names `marker`.
std::vector<std::string> processesNaming(const std::string& marker) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream file(entry.path() / "cmdline", std::ios::binary);
    const std::string commandLine((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (commandLine.find(marker) != std::string::npos) found.push_back(entry.path().filename().string());
  }
  return found;
}

// The processes below `root` at this moment, from the parents in the process table.
std::vector<pid_t> descendantsOf(pid_t root) {
  std::multimap<pid_t, pid_t> childrenByParent;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t commandEnd = stat.rfind(')');
    if (commandEnd == std::string::npos) continue;
    std::istringstream fields(stat.substr(commandEnd + 1));
    std::string state;
    pid_t parent = 0;
    if (fields >> state >> parent) childrenByParent.emplace(parent, std::stoi(name));
  }
  std::vector<pid_t> found;
  std::vector<pid_t> pending{root};
  while (!pending.empty()) {
    const pid_t parent = pending.back();
    pending.pop_back();
    const auto [first, last] = childrenByParent.equal_range(parent);
    for (auto child = first; child != last; ++child) {
      found.push_back(child->second);
      pending.push_back(child->second);
    }
  }
  return found;
}

bool waitFor(const std::function<bool()>& condition, double seconds) {
  const Deadline bound = Deadline::after(seconds);
  while (!condition()) {
    if (bound.hasPassed()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class CancelledGeneration : public ::testing::Test {
 protected:
  void SetUp() override {
    home.installAgent("claude");
    home.set("signin.out", std::string(claudeSignedIn));
    home.set("sleep", std::string(agentSleep));
    auto request = diaryRequest(numberedFacts(1));
    request.narrative = ActivityNarrativeSettings{.provider = "claude-subscription", .model = "sonnet", .endpoint = ""};
    requestText = line(json::encode(request));
  }

  bool agentStarted() const { return home.has("stdin"); }
  // The agent's own children count: a sleep that outlives it is still a process left behind.
  bool agentGone() const {
    return processesNaming((home.bin() / "claude").string()).empty() &&
           processesNaming(std::string("sleep\0", 6) + std::string(agentSleep)).empty();
  }

  static constexpr std::string_view agentSleep = "29.75";

  StandInAgentHome home;
  std::string requestText;
};

TEST_F(CancelledGeneration, SigtermEndsTheHelperWithinItsGraceAndLeavesNothing) {
  ChildSessionOptions options;
  ChildProcessSession helper({.executable = recorderExecutable(),
                              .arguments = {"summarize-diary"},
                              .environment = home.variables(),
                              .workingFolder = std::nullopt},
                             options);
  helper.write(requestText, Deadline::after(10));
  ASSERT_TRUE(waitFor([this] { return agentStarted(); }, 20));
  ASSERT_FALSE(home.leftoverPrivateFolders().empty()) << "the agent runs in a private folder";
  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(helper.pid(), SIGTERM), 0);
  const auto answer = helper.readLine(Deadline::after(graceSeconds + slackSeconds));
  // The helper exits on its own after its answer; stopping it sooner would signal it as it leaves.
  waitFor([&helper] { return !helper.isRunning(); }, graceSeconds + slackSeconds);
  const auto termination = helper.stop();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
  EXPECT_LT(elapsed, graceSeconds + slackSeconds);
  EXPECT_EQ(answer, std::optional<std::string>("{\"failure\":{\"code\":\"helperFailed\"}}"));
  EXPECT_EQ(termination.exitStatus, 1);
  EXPECT_TRUE(waitFor([this] { return agentGone(); }, 1)) << "the agent outlived the helper";
  EXPECT_TRUE(home.leftoverPrivateFolders().empty());
}

// What the agents started, in the sign-in probe and in the generation, ends with them: a child
// and a grandchild in a session of its own, both deaf to SIGTERM, are gone once the helper is.
TEST_F(CancelledGeneration, SigtermEndsEverythingTheAgentsStarted) {
  home.set("leave-descendants", "");
  ChildProcessSession helper({.executable = recorderExecutable(),
                              .arguments = {"summarize-diary"},
                              .environment = home.variables(),
                              .workingFolder = std::nullopt},
                             ChildSessionOptions{});
  helper.write(requestText, Deadline::after(10));
  ASSERT_TRUE(waitFor([this] { return home.has("pid"); }, 20));
  ASSERT_EQ(::kill(helper.pid(), SIGTERM), 0);
  waitFor([&helper] { return !helper.isRunning(); }, graceSeconds + slackSeconds);
  EXPECT_EQ(helper.stop().exitStatus, 1);
  const std::vector<pid_t> descendants = home.recordedDescendants();
  ASSERT_EQ(descendants.size(), 4u) << "two of the sign-in probe, two of the generation";
  // A descendant that was ended has been reaped, and its number may already be another's.
  for (const pid_t descendant : descendants) {
    if (::kill(descendant, 0) != 0) continue;
    ADD_FAILURE() << descendant << " outlived the helper";
    ::kill(descendant, SIGKILL);
  }
}

// A helper killed outright (a crash, the out-of-memory killer) cannot end anything itself: what
// runs below it, the agent and what the agent left in a session of its own and in the background,
// must still be gone soon after.
TEST_F(CancelledGeneration, SigkillOfTheHelperLeavesNothingOfTheAgent) {
  home.set("leave-descendants", "");
  ChildProcessSession helper({.executable = recorderExecutable(),
                              .arguments = {"summarize-diary"},
                              .environment = home.variables(),
                              .workingFolder = std::nullopt},
                             ChildSessionOptions{});
  helper.write(requestText, Deadline::after(10));
  ASSERT_TRUE(waitFor([this] { return home.has("pid"); }, 20));
  const std::vector<pid_t> below = descendantsOf(helper.pid());
  const std::vector<pid_t> recorded = home.recordedDescendants();
  ASSERT_EQ(recorded.size(), 4u) << "two of the sign-in probe, two of the generation";
  const pid_t agent = std::stoi(home.recorded("pid"));
  for (const pid_t pid : {agent, recorded[2], recorded[3]})
    ASSERT_NE(std::find(below.begin(), below.end(), pid), below.end()) << pid << " is not below the helper";
  std::vector<FileDescriptor> watched;
  watched.reserve(below.size());
  for (const pid_t pid : below) watched.push_back(openPidDescriptor(pid));

  ASSERT_EQ(::kill(helper.pid(), SIGKILL), 0);

  const Deadline bound = Deadline::after(graceSeconds + slackSeconds);
  for (std::size_t index = 0; index < below.size(); ++index) {
    if (waitReadable(watched[index].get(), bound)) continue;
    ADD_FAILURE() << below[index] << " outlived the helper";
    ::kill(below[index], SIGKILL);
  }
  EXPECT_EQ(helper.stop().signal, SIGKILL);
}

TEST_F(CancelledGeneration, TheParentsDeathEndsTheHelperWithinItsGraceAndLeavesNothing) {
  const TemporaryFolder files("parent");
  {
    std::ofstream request(files.path() / "request");
    request << requestText;
  }
  // The parent starts the helper, waits until the agent runs, and ends; the helper is left behind.
  const std::string script =
      "\"$0\" summarize-diary < \"$1/request\" > \"$1/answer\" & echo $! > \"$1/pid\"\n"
      "while [ ! -f \"$2\" ]; do sleep 0.05; done\n";
  const auto parent = runChildProcess({.executable = "/bin/sh",
                                       .arguments = {"-c", script, recorderExecutable().string(), files.path().string(),
                                                     (home.state() / "stdin").string()},
                                       .environment = home.variables(),
                                       .workingFolder = std::nullopt},
                                      {}, Deadline::after(30));
  ASSERT_EQ(parent.termination.exitStatus, 0);
  std::ifstream pidFile(files.path() / "pid");
  std::string pid;
  pidFile >> pid;
  ASSERT_FALSE(pid.empty());
  const auto helperGone = [&] {
    std::ifstream status("/proc/" + pid + "/status");
    std::string text((std::istreambuf_iterator<char>(status)), std::istreambuf_iterator<char>());
    return text.empty() || text.find("State:\tZ") != std::string::npos;
  };
  EXPECT_TRUE(waitFor(helperGone, graceSeconds + slackSeconds));
  EXPECT_TRUE(waitFor([this] { return agentGone(); }, 1)) << "the agent outlived the helper";
  EXPECT_TRUE(home.leftoverPrivateFolders().empty());
}

// A model server that never lists its models must not hold the answer past the grace: the
// availability probe is cancelled like every other wait of the diary.
TEST(CancelledDiary, SigtermDuringTheModelProbeIsAnsweredWithinTheGrace) {
  const StandInAgentHome home;
  LoopbackHttpServer server({ScriptedResponse::silence()});
  ChildProcessSession helper({.executable = recorderExecutable(),
                              .arguments = {"summarize-diary"},
                              .environment = withServedModel(home, server),
                              .workingFolder = std::nullopt},
                             ChildSessionOptions{});
  helper.write(line(json::encode(diaryRequest(numberedFacts(1)))), Deadline::after(10));
  ASSERT_TRUE(waitFor([&server] { return !server.requests().empty(); }, 20));
  ASSERT_EQ(::kill(helper.pid(), SIGTERM), 0);
  const auto answer = helper.readLine(Deadline::after(graceSeconds + slackSeconds));
  waitFor([&helper] { return !helper.isRunning(); }, graceSeconds + slackSeconds);
  const auto termination = helper.stop();
  EXPECT_EQ(answer, std::optional<std::string>("{\"failure\":{\"code\":\"helperFailed\"}}"));
  EXPECT_EQ(termination.exitStatus, 1);
}

}  // namespace
}  // namespace tessaryn::testing
