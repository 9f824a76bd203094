#include "tessaryn/backends/subscription_model.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/activity/synthesis/daily_memory_synthesis.hpp"
#include "tessaryn/activity/synthesis/memory_synthesis.hpp"
#include "tessaryn/backends/memory_draft_schema.hpp"
#include "tessaryn/backends/packet_key_digest.hpp"
#include "tessaryn/backends/prompt_byte_budget.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/os/atomic_write.hpp"
#include "tessaryn/foundation/os/bounded_read.hpp"
#include "tessaryn/foundation/os/process_executable_search.hpp"
#include "tessaryn/foundation/os/temporary_folders.hpp"
#include "tessaryn/foundation/text/lines.hpp"
#include "tessaryn/foundation/text/utf8.hpp"

namespace tessaryn {
namespace {

using Code = ActivityProcessingFailure::Code;

constexpr std::string_view claudeExecutable = "claude";
constexpr std::string_view codexExecutable = "codex";
constexpr std::string_view privateFolderPurpose = "narrative";
constexpr std::string_view schemaFileName = "schema.json";
constexpr std::string_view answerFileName = "response.json";

constexpr std::string_view installText =
    "Install Claude Code or Codex CLI, then sign in with your subscription in Terminal.";
constexpr std::string_view readySuffix =
    ": subscription sign-in is ready. Model access is checked when a memory runs. Retained Activity text will be "
    "sent to this provider.";

bool isClaude(std::string_view provider) { return provider == ActivityNarrativeSettings::claudeSubscriptionProvider; }

std::string unverifiedText(std::string_view provider) {
  if (isClaude(provider)) {
    return "Subscription sign-in could not be verified. Run claude auth login in Terminal and choose your "
           "subscription account. API-key accounts are not used.";
  }
  return "Subscription sign-in could not be verified. Run codex login in Terminal and choose your subscription "
         "account. API-key accounts are not used.";
}

ActivityNarrativeServerStatus unavailable(std::string detail) {
  return ActivityNarrativeServerStatus{.available = false, .detail = std::move(detail), .models = {}};
}

// The agents' own locked-down options. Each entry is one argument, exactly as the agent receives it.
std::vector<std::string> claudeArguments(std::string_view model, std::string_view schemaText) {
  return {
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
      std::string(model),
      "--output-format",
      "json",
      "--json-schema",
      std::string(schemaText),
  };
}

std::vector<std::string> codexArguments(std::string_view model, std::string_view schemaPath,
                                        const std::filesystem::path& answerFile) {
  return {
      "exec",
      "--ignore-user-config",
      "--ignore-rules",
      "--ephemeral",
      "--skip-git-repo-check",
      "--sandbox",
      "read-only",
      "--model",
      std::string(model),
      "--color",
      "never",
      "-c",
      R"(forced_login_method="chatgpt")",
      "-c",
      R"(cli_auth_credentials_store="file")",
      "-c",
      "features.shell_tool=false",
      "-c",
      "features.apps=false",
      "-c",
      "features.multi_agent=false",
      "-c",
      "features.plugins=false",
      "-c",
      "features.hooks=false",
      "-c",
      "features.skip_host_skill_discovery=true",
      "-c",
      "project_doc_max_bytes=0",
      "-c",
      "features.skill_search=false",
      "-c",
      R"(web_search="disabled")",
      "-c",
      R"(model_reasoning_effort="low")",
      "--output-schema",
      std::string(schemaPath),
      "--output-last-message",
      answerFile.string(),
      "-",
  };
}

bool claudeReportsSubscription(std::string_view answer) {
  json::Value parsed;
  try {
    parsed = json::parse(answer);
  } catch (const json::DecodingError&) {
    return false;
  }
  const json::Value* loggedIn = parsed.find("loggedIn");
  const json::Value* method = parsed.find("authMethod");
  return loggedIn && loggedIn->isBool() && loggedIn->asBool() && method && method->isString() &&
         method->asString() == ActivitySubscriptionModel::claudeSubscriptionSignIn;
}

// The line must be the sign-in text exactly; its line break, whichever it is, is not part of it.
bool codexReportsSubscription(std::string_view answer) {
  if (!isValidUtf8(answer)) return false;
  return std::ranges::any_of(splitLines(answer), [](std::string_view line) {
    return line == ActivitySubscriptionModel::codexSubscriptionSignIn;
  });
}

std::string compact(const json::Value& value) { return json::encode(value, json::EncodingOptions{}); }

ActivityMemoryDraft decodeDraft(std::string_view bytes) {
  try {
    return json::decode<ActivityMemoryDraft>(bytes, json::DecodingOptions{});
  } catch (const json::DecodingError&) {
    throw ActivityProcessingFailure(Code::invalidResponse);
  }
}

/// The draft inside what `claude` printed: a successful result whose structured output is an object.
ActivityMemoryDraft claudeDraft(std::string_view output) {
  json::Value answer;
  try {
    answer = json::parse(output);
  } catch (const json::DecodingError&) {
    throw ActivityProcessingFailure(Code::subscriptionFailed);
  }
  if (!answer.isObject()) throw ActivityProcessingFailure(Code::subscriptionFailed);
  const json::Value* isError = answer.find("is_error");
  const json::Value* subtype = answer.find("subtype");
  const json::Value* structured = answer.find("structured_output");
  const bool reportedError = isError && isError->isBool() && isError->asBool();
  const bool succeeded = subtype && subtype->isString() && subtype->asString() == "success";
  if (reportedError || !succeeded || !structured || !structured->isObject()) {
    throw ActivityProcessingFailure(Code::subscriptionFailed);
  }
  return decodeDraft(compact(*structured));
}

/// The draft in the answer file that `codex` left. A missing file is the file system's error.
ActivityMemoryDraft codexDraft(const std::filesystem::path& answerFile) {
  const std::uintmax_t size = std::filesystem::file_size(answerFile);
  if (size > ActivitySubscriptionModel::answerFileLimit) throw ActivityProcessingFailure(Code::invalidResponse);
  try {
    return decodeDraft(readRegularFile(answerFile, ActivitySubscriptionModel::answerFileLimit));
  } catch (const FileReadRefused&) {
    // The file grew past the limit after its size was read, or is not a plain file.
    throw ActivityProcessingFailure(Code::invalidResponse);
  }
}

json::Value sortedNames(const json::Value::Object& properties) {
  json::Value::Array names;
  names.reserve(properties.size());
  for (const auto& [name, schema] : properties) names.emplace_back(name);
  std::ranges::sort(names, {}, [](const json::Value& name) -> const std::string& { return name.asString(); });
  return names;
}

bool isObjectOfObjects(const json::Value& value) {
  return value.isObject() &&
         std::ranges::all_of(value.asObject(), [](const auto& member) { return member.second.isObject(); });
}

}  // namespace

ActivitySubscriptionModel::ActivitySubscriptionModel(ActivityNarrativeSettings settings,
                                                     ActivitySubscriptionSurroundings surroundings)
    : settings_(std::move(settings)), surroundings_(std::move(surroundings)) {
  if (!accepts(settings_)) throw ActivityProcessingFailure(Code::subscriptionUnavailable);
}

bool ActivitySubscriptionModel::accepts(const ActivityNarrativeSettings& settings) {
  return settings.isValid() && settings.usesSubscription() && !settings.model.starts_with('-');
}

std::vector<std::filesystem::path> ActivitySubscriptionModel::searchFolders(const Environment& environment) {
  std::vector<std::filesystem::path> folders{environment.homeFolder() / ".local/bin", "/opt/homebrew/bin",
                                             "/usr/local/bin"};
  const std::vector<std::filesystem::path> fromPath = absoluteSearchFolders(environment.value("PATH").value_or(""));
  folders.insert(folders.end(), fromPath.begin(), fromPath.end());
  return folders;
}

std::optional<std::filesystem::path> ActivitySubscriptionModel::findExecutable(
    const ActivityNarrativeSettings& settings, std::span<const std::filesystem::path> folders) {
  return tessaryn::findExecutable(isClaude(settings.provider) ? claudeExecutable : codexExecutable, folders);
}

void ActivitySubscriptionModel::checkSignIn(std::string_view provider, const std::filesystem::path& executable,
                                            const std::stop_token& stop,
                                            const ActivitySubscriptionSurroundings& surroundings) {
  const bool claude = isClaude(provider);
  const ActivitySubscriptionProcess::Invocation probe{
      .executable = executable,
      .arguments = claude ? std::vector<std::string>{"auth", "status"} : std::vector<std::string>{"login", "status"},
      .workingFolder = std::nullopt,
      .input = {},
      .timeoutSeconds = surroundings.signInTimeoutSeconds,
  };
  const ActivitySubscriptionProcess::Result result =
      ActivitySubscriptionProcess::run(probe, stop, surroundings.process);
  // `claude` answers on standard output alone; `codex` may answer on either stream.
  const bool signedIn = result.status == 0 && (claude ? claudeReportsSubscription(result.output)
                                                      : codexReportsSubscription(result.output + result.error));
  if (!signedIn) throw ActivityProcessingFailure(Code::subscriptionUnavailable);
}

ActivityNarrativeServerStatus ActivitySubscriptionModel::status(const ActivityNarrativeSettings& settings,
                                                                const std::stop_token& stop,
                                                                const ActivitySubscriptionSurroundings& surroundings) {
  if (!accepts(settings)) return unavailable(std::string(installText));
  const std::vector<std::filesystem::path> folders =
      surroundings.searchFolders.value_or(searchFolders(surroundings.process.environment));
  const std::optional<std::filesystem::path> executable = findExecutable(settings, folders);
  if (!executable) return unavailable(std::string(installText));
  try {
    checkSignIn(settings.provider, *executable, stop, surroundings);
  } catch (...) {
    return unavailable(unverifiedText(settings.provider));
  }
  return ActivityNarrativeServerStatus{
      .available = true, .detail = settings.displayLabel() + std::string(readySuffix), .models = {}};
}

ActivityMemoryDraft ActivitySubscriptionModel::generateDraft(std::string_view instructions, std::string_view prompt,
                                                             const std::stop_token& stop) const {
  const std::optional<std::filesystem::path> executable = findExecutable(settings_, foldersToSearch());
  if (!executable) throw ActivityProcessingFailure(Code::subscriptionUnavailable);
  // Every generation asks again, so a sign-out since the last one is noticed before anything is sent.
  checkSignIn(settings_.provider, *executable, stop, surroundings_);
  return run(*executable, instructions, prompt, stop);
}

ActivityMemoryDraft ActivitySubscriptionModel::run(const std::filesystem::path& executable,
                                                   std::string_view instructions, std::string_view prompt,
                                                   const std::stop_token& stop) const {
  const PrivateTemporaryFolder folder(privateFolderPurpose, surroundings_.process.environment);
  const std::filesystem::path schemaFile = folder / schemaFileName;
  const std::filesystem::path answerFile = folder / answerFileName;
  const std::string schemaText = compact(schemaForCLI(memoryDraftSchema()));
  // The folder lives for one generation, so the file needs no sync.
  writeFileAtomically(schemaFile, schemaText, {.mode = 0600, .sync = false});

  const bool claude = isClaude(settings_.provider);
  const ActivitySubscriptionProcess::Invocation generation{
      .executable = executable,
      .arguments =
          arguments(settings_.provider, settings_.model, claude ? schemaText : schemaFile.string(), answerFile),
      .workingFolder = folder.path(),
      .input = std::string(instructions) + "\n\n" + std::string(prompt),
      .timeoutSeconds = surroundings_.generationTimeoutSeconds,
  };
  const ActivitySubscriptionProcess::Result result =
      ActivitySubscriptionProcess::run(generation, stop, surroundings_.process);
  if (result.status != 0) throw ActivityProcessingFailure(Code::subscriptionFailed);
  return claude ? claudeDraft(result.output) : codexDraft(answerFile);
}

std::vector<std::string> ActivitySubscriptionModel::arguments(std::string_view provider, std::string_view model,
                                                              std::string_view schemaArgument,
                                                              const std::filesystem::path& answerFile) {
  if (isClaude(provider)) return claudeArguments(model, schemaArgument);
  return codexArguments(model, schemaArgument, answerFile);
}

json::Value ActivitySubscriptionModel::schemaForCLI(const json::Value& schema) {
  json::Value rewritten = schema;
  if (!rewritten.isObject()) return rewritten;
  if (const json::Value* properties = schema.find("properties"); properties && isObjectOfObjects(*properties)) {
    json::Value::Object closed;
    for (const auto& [name, member] : properties->asObject()) closed.emplace(name, schemaForCLI(member));
    rewritten["required"] = sortedNames(closed);
    rewritten["properties"] = std::move(closed);
    rewritten["additionalProperties"] = false;
  }
  if (const json::Value* items = schema.find("items"); items && items->isObject()) {
    rewritten["items"] = schemaForCLI(*items);
  }
  return rewritten;
}

ActivityDiaryResponse ActivitySubscriptionModel::synthesizeDiary(const ActivityDiaryRequest& request,
                                                                 const std::stop_token& stop) const {
  const std::string label = settings_.displayLabel();
  const ActivityMemoryGeneration generate = [this](std::string_view instructions, std::string_view prompt,
                                                   const std::stop_token& callStop) {
    return generateDraft(instructions, prompt, callStop);
  };
  const ActivityPromptFits fits = [](std::string_view prompt, const std::stop_token& callStop) {
    return promptFitsByteBudget(prompt, callStop);
  };
  if (request.level == ActivityDiaryLevel::day) {
    return ActivityMemorySynthesis::synthesizeDaily(request, label, packetKeyDigest, fits, generate, stop);
  }
  ActivityMemoryResponse memory = ActivityMemorySynthesis::synthesize(request, label, fits, generate, stop);
  ActivityDiaryResponse response = ActivityDiaryResponse::make(request.revision, {});
  response.modelCalls = memory.modelCalls;
  response.memory = std::move(memory);
  if (request.context) response.contextRevision = request.context->revision;
  response.model = label;
  return response;
}

std::string ActivitySubscriptionModel::packetKeyDigest(std::string_view keyText) {
  return tessaryn::packetKeyDigest(keyText);
}

std::vector<std::filesystem::path> ActivitySubscriptionModel::foldersToSearch() const {
  return surroundings_.searchFolders.value_or(searchFolders(surroundings_.process.environment));
}

}  // namespace tessaryn
