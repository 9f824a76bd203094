#include "tessaryn/backends/subscription_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/activity/processing_failure_code.hpp"
#include "support/diary_fixtures.hpp"
#include "support/stand_in_agent.hpp"
#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/activity/synthesis/daily_memory_synthesis.hpp"
#include "tessaryn/backends/memory_draft_schema.hpp"
#include "tessaryn/backends/prompt_byte_budget.hpp"
#include "tessaryn/foundation/json/coding.hpp"

namespace tessaryn {
namespace {

using Code = ActivityProcessingFailure::Code;

constexpr std::string_view claudeSignedIn = R"({"loggedIn":true,"authMethod":"claude.ai"})";
constexpr std::string_view validDraft =
    R"({"title":"Release work","description":"You worked on the release.","summary":"The release was prepared.",)"
    R"("priorContext":"","entities":[],"sections":[{"heading":"Release","items":[{"text":"The build failed at )"
    R"(step 0.","factIDs":["E0"]}]}],"openItems":[]})";

ActivityNarrativeSettings settingsOf(std::string_view provider, std::string model = "sonnet") {
  return ActivityNarrativeSettings{.provider = std::string(provider), .model = std::move(model), .endpoint = ""};
}

const ActivityNarrativeSettings claude = settingsOf(ActivityNarrativeSettings::claudeSubscriptionProvider);
const ActivityNarrativeSettings codex = settingsOf(ActivityNarrativeSettings::chatGPTSubscriptionProvider, "gpt-5");

std::string claudeAnswer(std::string_view structuredOutput) {
  return R"({"is_error":false,"subtype":"success","structured_output":)" + std::string(structuredOutput) + "}";
}

/// One option of an agent's command line: a flag alone, or an option and its value.
using ArgumentGroup = std::vector<std::string>;

/// Expects `arguments` to be exactly the `expected` groups, each whole, in any order of groups: an
/// argument that no group accounts for (such as a permission-skipping flag) fails, as does a group
/// that is missing or whose value differs.
void expectArgumentGroups(const std::vector<std::string>& arguments, std::vector<ArgumentGroup> expected) {
  std::size_t position = 0;
  while (position < arguments.size()) {
    const auto startsHere = [&](const ArgumentGroup& group) {
      return position + group.size() <= arguments.size() &&
             std::equal(group.begin(), group.end(), arguments.begin() + static_cast<std::ptrdiff_t>(position));
    };
    const auto found = std::ranges::find_if(expected, startsHere);
    if (found == expected.end()) {
      ADD_FAILURE() << "Unexpected argument " << position << ": \"" << arguments[position] << "\"";
      return;
    }
    position += found->size();
    expected.erase(found);
  }
  for (const ArgumentGroup& missing : expected) ADD_FAILURE() << "Missing argument \"" << missing.front() << "\"";
}

class SubscriptionModelTest : public ::testing::Test {
 protected:
  ActivitySubscriptionSurroundings surroundings() const {
    return {.process = {.environment = Environment::fromVariables(home.variables()), .parent = std::nullopt},
            .searchFolders = std::vector<std::filesystem::path>{home.bin()},
            .signInTimeoutSeconds = 10,
            .generationTimeoutSeconds = 10};
  }

  /// A stand-in of the provider's agent that is signed in with a subscription.
  void installSignedIn(const ActivityNarrativeSettings& settings) const {
    if (settings.provider == ActivityNarrativeSettings::claudeSubscriptionProvider) {
      home.installAgent("claude");
      home.set("signin.out", std::string(claudeSignedIn));
    } else {
      home.installAgent("codex");
      home.set("signin.err", "Logged in using ChatGPT\n");
    }
  }

  ActivityNarrativeServerStatus statusOf(const ActivityNarrativeSettings& settings) const {
    return ActivitySubscriptionModel::status(settings, {}, surroundings());
  }

  ActivityMemoryDraft generate(const ActivityNarrativeSettings& settings) const {
    return ActivitySubscriptionModel(settings, surroundings()).generateDraft("Instructions.", "Prompt.", {});
  }

  Code generationFailure(const ActivityNarrativeSettings& settings) const {
    return testing::failureCodeOf([&] { generate(settings); });
  }

  testing::StandInAgentHome home;
};

TEST(SubscriptionModelSearch, LooksInTheHomeFirstThenTheFixedFoldersThenAbsolutePathEntries) {
  const auto withPath = [](std::optional<std::string> path) {
    Environment::Variables variables{{"HOME", "/home/ada"}};
    if (path) variables.emplace("PATH", *path);
    return ActivitySubscriptionModel::searchFolders(Environment::fromVariables(variables));
  };
  const std::vector<std::filesystem::path> fixed{"/home/ada/.local/bin", "/opt/homebrew/bin", "/usr/local/bin"};
  EXPECT_EQ(withPath(std::nullopt), fixed);

  std::vector<std::filesystem::path> expected = fixed;
  expected.insert(expected.end(), {"/usr/bin", "/usr/bin"});
  EXPECT_EQ(withPath("bin:/usr/bin::/usr/bin"), expected);
}

TEST_F(SubscriptionModelTest, FindsTheProvidersAgentInTheFirstFolderThatHasIt) {
  const testing::TemporaryFolder later("later-bin");
  testing::writeFixtureFile(later / "claude", "#!/bin/sh\n");
  std::filesystem::permissions(later / "claude", std::filesystem::perms::owner_all);
  const std::filesystem::path first = home.installAgent("claude");

  const std::vector<std::filesystem::path> folders{home.bin(), later.path()};
  EXPECT_EQ(ActivitySubscriptionModel::findExecutable(claude, folders), first);
  EXPECT_EQ(ActivitySubscriptionModel::findExecutable(codex, folders), std::nullopt);
}

TEST_F(SubscriptionModelTest, AcceptsOnlyTheAgentsOwnSubscriptionAnswer) {
  struct Case {
    const ActivityNarrativeSettings& settings;
    std::string output;
    std::string error;
    std::string exit;
    bool signedIn;
  };
  const std::vector<Case> cases{
      {claude, std::string(claudeSignedIn), "", "0", true},
      {claude, std::string(claudeSignedIn), "", "1", false},
      {claude, R"({"loggedIn":true})", "", "0", false},
      {claude, R"({"loggedIn":"true","authMethod":"claude.ai"})", "", "0", false},
      {claude, R"({"loggedIn":true,"authMethod":"api-key"})", "", "0", false},
      {claude, "", std::string(claudeSignedIn), "0", false},
      {claude, "Logged in.", "", "0", false},
      {codex, "", "Logged in using ChatGPT\n", "0", true},
      {codex, "Status:\nLogged in using ChatGPT", "", "0", true},
      {codex, "Logged in using ChatGPT \n", "", "0", false},
      {codex, "Logged in using an API key\n", "", "0", false},
      {codex, "Logged in using ChatGPT\n", "", "2", false},
      {codex, "Logged in using ChatGPT\n\xff", "", "0", false},
      // A line ends at any line break; the break is not part of the line's text.
      {codex, "Logged in using ChatGPT\r\n", "", "0", true},
      {codex, "", "Status:\r\nLogged in using ChatGPT\r\n", "0", true},
      {codex, "Logged in using ChatGPT\r", "", "0", true},
      {codex, "Logged in using ChatGPT \r\n", "", "0", false},
      {codex, "Logged in using ChatGPT\r\r\nLogged in using an API key\r\n", "", "0", true},
      {codex, "Not logged in\r\nLogged in using ChatGPTs\r\n", "", "0", false},
  };
  home.installAgent("claude");
  home.installAgent("codex");
  for (const Case& example : cases) {
    home.set("signin.out", example.output);
    home.set("signin.err", example.error);
    home.set("signin.exit", example.exit);
    const bool claudeAgent = &example.settings == &claude;
    const std::filesystem::path agent = home.bin() / (claudeAgent ? "claude" : "codex");
    bool signedIn = true;
    try {
      ActivitySubscriptionModel::checkSignIn(example.settings.provider, agent, {}, surroundings());
    } catch (const ActivityProcessingFailure& failure) {
      EXPECT_EQ(failure.code, Code::subscriptionUnavailable);
      signedIn = false;
    }
    EXPECT_EQ(signedIn, example.signedIn) << example.settings.provider << " " << example.output << example.error;
  }
}

TEST_F(SubscriptionModelTest, StatusTellsInstallSignInAndReadyApart) {
  const std::string install = "Install Claude Code or Codex CLI, then sign in with your subscription in Terminal.";
  EXPECT_EQ(statusOf(claude), (ActivityNarrativeServerStatus{false, install, {}}));
  EXPECT_EQ(statusOf(settingsOf(ActivityNarrativeSettings::appleProvider)).detail, install);

  installSignedIn(claude);
  installSignedIn(codex);
  EXPECT_EQ(statusOf(settingsOf(claude.provider, "bad model")).detail, install);
  EXPECT_EQ(statusOf(settingsOf(claude.provider, "--dangerously-skip-permissions")).detail, install);
  EXPECT_EQ(statusOf(claude),
            (ActivityNarrativeServerStatus{true,
                                           "Claude subscription · sonnet: subscription sign-in is ready. Model access "
                                           "is checked when a memory runs. Retained Activity text will be sent to "
                                           "this provider.",
                                           {}}));

  home.set("signin.exit", "1");
  EXPECT_EQ(statusOf(claude).detail,
            "Subscription sign-in could not be verified. Run claude auth login in Terminal and choose your "
            "subscription account. API-key accounts are not used.");
  EXPECT_EQ(statusOf(codex),
            (ActivityNarrativeServerStatus{false,
                                           "Subscription sign-in could not be verified. Run codex login in Terminal "
                                           "and choose your subscription account. API-key accounts are not used.",
                                           {}}));
}

TEST_F(SubscriptionModelTest, RefusesSettingsThatNameNoUsableSubscription) {
  for (const ActivityNarrativeSettings& settings :
       {settingsOf(ActivityNarrativeSettings::appleProvider),
        settingsOf(ActivityNarrativeSettings::localServerProvider), settingsOf(claude.provider, ""),
        settingsOf(claude.provider, "-p")}) {
    try {
      ActivitySubscriptionModel model(settings, surroundings());
      ADD_FAILURE() << settings.provider << " " << settings.model << " was accepted.";
    } catch (const ActivityProcessingFailure& failure) {
      EXPECT_EQ(failure.code, Code::subscriptionUnavailable);
    }
  }
}

TEST(SubscriptionModelSchema, ClosesEveryObjectAndRequiresAllItsProperties) {
  const json::Value schema = json::parse(
      R"({"type":"object","properties":{"b":{"type":"string"},"a":{"type":"array","maxItems":3,)"
      R"("items":{"type":"object","properties":{"y":{"type":"string"},"x":{"type":"string"}},"required":["x"]}}},)"
      R"("required":["a"]})");
  const json::Value expected = json::parse(
      R"({"type":"object","additionalProperties":false,"required":["a","b"],"properties":{"b":{"type":"string"},)"
      R"("a":{"type":"array","maxItems":3,"items":{"type":"object","additionalProperties":false,)"
      R"("required":["x","y"],"properties":{"y":{"type":"string"},"x":{"type":"string"}}}}}})");
  EXPECT_EQ(ActivitySubscriptionModel::schemaForCLI(schema), expected);
}

TEST_F(SubscriptionModelTest, ClaudeGetsTheLockedDownArgumentsEnvironmentAndPrompt) {
  installSignedIn(claude);
  home.set("answer", claudeAnswer(validDraft));
  const ActivityMemoryDraft draft = generate(claude);

  EXPECT_EQ(draft, json::decode<ActivityMemoryDraft>(validDraft));
  const std::string schema = home.recorded("schema");
  EXPECT_EQ(json::parse(schema), ActivitySubscriptionModel::schemaForCLI(memoryDraftSchema()));
  // Nothing of the user's setup reaches the run: no settings, hooks, tools, servers or session.
  const std::vector<ArgumentGroup> expected{
      {"-p"},
      {"--safe-mode"},
      {"--setting-sources", ""},
      {"--settings", R"({"disableAllHooks":true})"},
      {"--tools", ""},
      {"--strict-mcp-config"},
      {"--mcp-config", R"({"mcpServers":{}})"},
      {"--no-session-persistence"},
      {"--permission-mode", "dontAsk"},
      {"--model", "sonnet"},
      {"--output-format", "json"},
      {"--json-schema", schema},
  };
  expectArgumentGroups(home.recordedArguments(), expected);
  EXPECT_EQ(home.recorded("stdin"), "Instructions.\n\nPrompt.");

  std::map<std::string, std::string> environment = home.recordedEnvironment();
  environment.erase("PWD");  // the shell of the stand-in adds it
  const std::map<std::string, std::string> allowed{
      {"HOME", home.home().string()},        {"PATH", "/usr/bin:/bin"},
      {"TMPDIR", home.temporary().string()}, {"CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC", "1"},
      {"CLAUDE_CODE_SAFE_MODE", "1"},
  };
  EXPECT_EQ(environment, allowed);

  const std::filesystem::path folder = home.recorded("cwd").substr(0, home.recorded("cwd").size() - 1);
  EXPECT_EQ(folder.parent_path(), home.temporary());
  EXPECT_TRUE(folder.filename().string().starts_with("tessaryn-narrative-"));
  EXPECT_EQ(folder.filename().string().size(), std::string_view("tessaryn-narrative-").size() + 36);
  EXPECT_TRUE(home.leftoverPrivateFolders().empty());
}

TEST_F(SubscriptionModelTest, CodexGetsItsArgumentsAndAnswersInAFile) {
  installSignedIn(codex);
  home.set("answer", std::string(validDraft));
  EXPECT_EQ(generate(codex), json::decode<ActivityMemoryDraft>(validDraft));

  const std::filesystem::path folder = home.recorded("cwd").substr(0, home.recorded("cwd").size() - 1);
  // The prompt comes on standard input ("-", last); the answer is left in the private folder; no user
  // configuration, rules, shell, plug-ins, web search or session take part.
  const std::vector<ArgumentGroup> expected{
      {"exec"},
      {"--ignore-user-config"},
      {"--ignore-rules"},
      {"--ephemeral"},
      {"--skip-git-repo-check"},
      {"--sandbox", "read-only"},
      {"--model", "gpt-5"},
      {"--color", "never"},
      {"-c", R"(forced_login_method="chatgpt")"},
      {"-c", R"(cli_auth_credentials_store="file")"},
      {"-c", "features.shell_tool=false"},
      {"-c", "features.apps=false"},
      {"-c", "features.multi_agent=false"},
      {"-c", "features.plugins=false"},
      {"-c", "features.hooks=false"},
      {"-c", "features.skip_host_skill_discovery=true"},
      {"-c", "project_doc_max_bytes=0"},
      {"-c", "features.skill_search=false"},
      {"-c", R"(web_search="disabled")"},
      {"-c", R"(model_reasoning_effort="low")"},
      {"--output-schema", (folder / "schema.json").string()},
      {"--output-last-message", (folder / "response.json").string()},
      {"-"},
  };
  const std::vector<std::string> arguments = home.recordedArguments();
  expectArgumentGroups(arguments, expected);
  ASSERT_FALSE(arguments.empty());
  EXPECT_EQ(arguments.front(), "exec");
  EXPECT_EQ(arguments.back(), "-");
  EXPECT_TRUE(home.leftoverPrivateFolders().empty());
}

TEST_F(SubscriptionModelTest, JudgesWhatClaudePrinted) {
  struct Case {
    std::string answer;
    std::string exit;
    std::optional<Code> failure;
  };
  const std::vector<Case> cases{
      {R"({"subtype":"success","structured_output":)" + std::string(validDraft) + "}", "0", std::nullopt},
      {claudeAnswer(validDraft), "1", Code::subscriptionFailed},
      {R"({"is_error":true,"subtype":"success","structured_output":)" + std::string(validDraft) + "}", "0",
       Code::subscriptionFailed},
      {R"({"is_error":false,"subtype":"error_max_turns","structured_output":)" + std::string(validDraft) + "}", "0",
       Code::subscriptionFailed},
      {claudeAnswer(json::encode(json::Value(std::string(validDraft)))), "0", Code::subscriptionFailed},
      {"not json", "0", Code::subscriptionFailed},
      {"[]", "0", Code::subscriptionFailed},
      {claudeAnswer(R"({"title":"Only a title"})"), "0", Code::invalidResponse},
  };
  installSignedIn(claude);
  for (const Case& example : cases) {
    home.set("answer", example.answer);
    home.set("exit", example.exit);
    if (example.failure) {
      EXPECT_EQ(generationFailure(claude), *example.failure) << example.answer;
    } else {
      EXPECT_NO_THROW(generate(claude)) << example.answer;
    }
    EXPECT_TRUE(home.leftoverPrivateFolders().empty());
  }
}

TEST_F(SubscriptionModelTest, ReadsCodexsAnswerFileUpToItsLimit) {
  installSignedIn(codex);
  EXPECT_THROW(generate(codex), std::filesystem::filesystem_error);

  std::string padded(validDraft);
  padded.resize(ActivitySubscriptionModel::answerFileLimit, ' ');
  home.set("answer", padded);
  EXPECT_EQ(generate(codex), json::decode<ActivityMemoryDraft>(validDraft));

  home.set("answer", padded + " ");
  EXPECT_EQ(generationFailure(codex), Code::invalidResponse);
  home.set("answer", "{}");
  EXPECT_EQ(generationFailure(codex), Code::invalidResponse);
  EXPECT_TRUE(home.leftoverPrivateFolders().empty());
}

TEST_F(SubscriptionModelTest, GeneratesNothingWithoutAnAgentOrASubscriptionSignIn) {
  EXPECT_EQ(generationFailure(claude), Code::subscriptionUnavailable);

  home.installAgent("claude");
  home.set("signin.out", R"({"loggedIn":true,"authMethod":"api-key"})");
  home.set("answer", claudeAnswer(validDraft));
  EXPECT_EQ(generationFailure(claude), Code::subscriptionUnavailable);
  EXPECT_FALSE(home.has("args"));
}

TEST_F(SubscriptionModelTest, AnAgentPastItsTimeOutIsKilledAndItsFolderRemoved) {
  installSignedIn(claude);
  home.set("sleep", "30");
  ActivitySubscriptionSurroundings quick = surroundings();
  quick.generationTimeoutSeconds = 0.3;
  try {
    ActivitySubscriptionModel(claude, quick).generateDraft("I", "P", {});
    ADD_FAILURE() << "The generation succeeded.";
  } catch (const ActivityProcessingFailure& failure) {
    EXPECT_EQ(failure.code, Code::timedOut);
  }
  EXPECT_TRUE(home.leftoverPrivateFolders().empty());
}

TEST_F(SubscriptionModelTest, ATenMinuteMemoryCarriesTheLabelAndTheContextsRevision) {
  installSignedIn(claude);
  home.set("answer", claudeAnswer(validDraft));
  ActivityDiaryRequest request = testing::diaryRequest(testing::numberedFacts(1));
  const ActivitySubscriptionModel model(claude, surroundings());

  const ActivityDiaryResponse response = model.synthesizeDiary(request, {});
  ASSERT_TRUE(response.memory.has_value());
  const ActivityMemoryResponse memory = response.memory.value_or(ActivityMemoryResponse{});
  EXPECT_EQ(response.revision, "r1");
  EXPECT_TRUE(response.factIDs.empty());
  EXPECT_EQ(response.model, "Claude subscription · sonnet");
  EXPECT_EQ(response.modelCalls, 1);
  EXPECT_EQ(memory.modelCalls, 1);
  EXPECT_EQ(response.contextRevision, std::nullopt);
  EXPECT_EQ(memory.draft.sections.at(0).items.at(0).factIDs, std::vector<std::string>{"f0"});

  request.context = ActivityDiaryContext{"10min-1767343800", "r0", testing::morning(), "Earlier work."};
  EXPECT_EQ(model.synthesizeDiary(request, {}).contextRevision, "r0");
}

TEST_F(SubscriptionModelTest, ADayIsTheDaySynthesisWithTheSharedKeysAndBudget) {
  installSignedIn(codex);
  home.set("answer", std::string(validDraft));
  const ActivityDiaryRequest day = testing::diaryRequest(testing::numberedFacts(1), ActivityDiaryLevel::day);

  const ActivityDiaryResponse response = ActivitySubscriptionModel(codex, surroundings()).synthesizeDiary(day, {});
  const ActivityMemoryGeneration sameDraft = [](std::string_view, std::string_view, const std::stop_token&) {
    return json::decode<ActivityMemoryDraft>(validDraft);
  };
  const ActivityPromptFits fits = [](std::string_view prompt, const std::stop_token&) {
    return promptFitsByteBudget(prompt);
  };
  EXPECT_EQ(response,
            ActivityMemorySynthesis::synthesizeDaily(day, "ChatGPT subscription · gpt-5",
                                                     ActivitySubscriptionModel::packetKeyDigest, fits, sameDraft, {}));
  EXPECT_TRUE(response.memory);
}

}  // namespace
}  // namespace tessaryn
