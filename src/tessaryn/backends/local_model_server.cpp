#include "tessaryn/backends/local_model_server.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "tessaryn/activity/records/processing_failure.hpp"
#include "tessaryn/activity/synthesis/daily_memory_synthesis.hpp"
#include "tessaryn/activity/synthesis/memory_synthesis.hpp"
#include "tessaryn/backends/memory_draft_schema.hpp"
#include "tessaryn/backends/packet_key_digest.hpp"
#include "tessaryn/backends/prompt_byte_budget.hpp"
#include "tessaryn/foundation/core/checked_number.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/os/http_error.hpp"
#include "tessaryn/foundation/os/stream_write.hpp"
#include "tessaryn/foundation/os/tessaryn_environment.hpp"

namespace tessaryn {
namespace {

using Code = ActivityProcessingFailure::Code;

constexpr std::string_view tagsPath = "/api/tags";
constexpr std::string_view chatPath = "/api/chat";
constexpr std::string_view debugVariable = "TESSARYN_NARRATIVE_DEBUG";
/// The most names of installed models that a "not installed" sentence lists.
constexpr std::size_t listedModels = 8;

constexpr std::string_view invalidSettingText = "The narrative model setting is invalid.";
constexpr std::string_view onDeviceSelectedText = "Apple on-device synthesis is selected.";
constexpr std::string_view unexpectedResponseText = "The local model server returned an unexpected response.";

std::string unreachableText(std::string_view endpoint) {
  return "The local model server at " + std::string(endpoint) + " is not reachable.";
}

ActivityNarrativeServerStatus unavailable(std::string detail, std::vector<std::string> models = {}) {
  return ActivityNarrativeServerStatus{.available = false, .detail = std::move(detail), .models = std::move(models)};
}

bool isUsable(const ActivityNarrativeSettings& settings) {
  return settings.isValid() && settings.provider == ActivityNarrativeSettings::localServerProvider;
}

std::string lowerCased(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), [](unsigned char character) { return std::tolower(character); });
  return lower;
}

/// A token count of the reply, or 0 when it is missing or is not a whole number. A count below
/// zero is nonsense and counts as 0 too, so the totals only grow.
std::int64_t tokenCount(const json::Value* value) {
  if (!value || value->kind() != json::Value::Kind::integer) return 0;
  return std::max<std::int64_t>(value->asInt64(), 0);
}

/// A reply member as the debug line shows it: a text as it stands, any other value as JSON.
std::string shown(const json::Value* value, std::string_view absent) {
  if (!value) return std::string(absent);
  if (value->isString()) return value->asString();
  return json::encode(*value, json::EncodingOptions{.pretty = false, .escapesSlashes = false});
}

void writeToStandardError(std::string_view line) {
  try {
    writeWholeStream(STDERR_FILENO, line);
  } catch (const std::system_error&) {
    // A diagnostic that cannot be written is not worth failing the call for.
    return;
  }
}

/// The sorted names of the installed models in a tags reply, or nothing when it is not one.
std::optional<std::vector<std::string>> installedModels(const json::Value& reply) {
  const json::Value* models = reply.find("models");
  if (!models || !models->isArray()) return std::nullopt;
  std::vector<std::string> names;
  for (const json::Value& model : models->asArray()) {
    if (!model.isObject()) return std::nullopt;
    if (const json::Value* name = model.find("name"); name && name->isString()) names.push_back(name->asString());
  }
  std::ranges::sort(names);
  return names;
}

bool isInstalled(std::string_view model, const std::vector<std::string>& names) {
  const std::string tagged = std::string(model) + ":latest";
  return std::ranges::any_of(names, [&](const std::string& name) { return name == model || name == tagged; });
}

std::string notInstalledText(std::string_view model, const std::vector<std::string>& names) {
  std::string listed;
  for (std::size_t index = 0; index < std::min(names.size(), listedModels); ++index) {
    if (index > 0) listed += ", ";
    listed += names[index];
  }
  return "Model " + std::string(model) + " is not installed on the local server. Installed: " + listed + ".";
}

ActivityNarrativeServerStatus statusOfTags(const ActivityNarrativeSettings& settings, const LocalModelReply& reply) {
  json::Value parsed;
  try {
    parsed = json::parse(reply.body);
  } catch (const json::DecodingError&) {
    return unavailable(unreachableText(settings.endpoint));
  }
  const std::optional<std::vector<std::string>> names = installedModels(parsed);
  if (!names) return unavailable(std::string(unexpectedResponseText));
  if (!isInstalled(settings.model, *names)) return unavailable(notInstalledText(settings.model, *names), *names);
  return ActivityNarrativeServerStatus{
      .available = true, .detail = "Local model server is ready with " + settings.model + ".", .models = *names};
}

/// The reply as an object. Text that is not JSON passes the decoding error on.
json::Value replyObject(std::string_view body) {
  json::Value parsed = json::parse(body);
  if (!parsed.isObject()) throw ActivityProcessingFailure(Code::invalidResponse);
  return parsed;
}

const std::string* errorText(const json::Value& reply) {
  const json::Value* error = reply.find("error");
  return error && error->isString() ? &error->asString() : nullptr;
}

Code codeOfError(std::string_view error) {
  return lowerCased(error).find("not found") != std::string::npos ? Code::modelUnavailable : Code::helperFailed;
}

/// The message's content, unless the answer was cut at the output limit.
std::string answerText(const json::Value& reply) {
  const json::Value* message = reply.find("message");
  const json::Value* content = message ? message->find("content") : nullptr;
  if (!content || !content->isString()) throw ActivityProcessingFailure(Code::invalidResponse);
  const json::Value* reason = reply.find("done_reason");
  if (reason && reason->isString() && reason->asString() == "length")
    throw ActivityProcessingFailure(Code::contextLimit);
  return content->asString();
}

ActivityPromptFits byteBudget() {
  return [](std::string_view prompt, const std::stop_token& stop) { return promptFitsByteBudget(prompt, stop); };
}

}  // namespace

ActivityLocalModelServer::ActivityLocalModelServer(ActivityNarrativeSettings settings, bool thinking,
                                                   ActivityLocalModelServerSurroundings surroundings)
    : settings_(std::move(settings)), thinking_(thinking), surroundings_(std::move(surroundings)) {
  if (!isUsable(settings_)) throw ActivityProcessingFailure(Code::modelUnavailable);
}

ActivityNarrativeServerStatus ActivityLocalModelServer::status(
    const ActivityNarrativeSettings& settings, const std::stop_token& stop,
    const ActivityLocalModelServerSurroundings& surroundings) {
  if (!settings.isValid()) return unavailable(std::string(invalidSettingText));
  if (settings.provider != ActivityNarrativeSettings::localServerProvider) {
    return unavailable(std::string(onDeviceSelectedText));
  }
  const std::optional<std::string> url = localModelServerURL(settings.endpoint, tagsPath);
  if (!url) return unavailable(unreachableText(settings.endpoint));
  try {
    return statusOfTags(settings, getFromLocalModelServer(*url, surroundings.probeLimits, stop));
  } catch (const HttpError& error) {
    // A server that answered too much, or pointed elsewhere, is there but is not one we can use.
    const bool answered =
        error.kind() == HttpError::Kind::responseTooLarge || error.kind() == HttpError::Kind::redirected;
    return unavailable(answered ? std::string(unexpectedResponseText) : unreachableText(settings.endpoint));
  } catch (const std::exception&) {
    // The probe never fails: cancelled, or whatever else went wrong, the server could not be asked.
    return unavailable(unreachableText(settings.endpoint));
  }
}

std::string ActivityLocalModelServer::chat(std::string_view system, std::string_view user, const json::Value& schema,
                                           std::int64_t maximumOutputTokens, const std::stop_token& stop) {
  const LocalModelReply reply = post(requestBody(system, user, schema, maximumOutputTokens), stop);
  const json::Value parsed = replyObject(reply.body);
  if (const std::string* error = errorText(parsed)) {
    // Models that cannot think refuse a request that says not to; the server's own default suits them.
    if (!thinking_ && error->find("think") != std::string::npos) {
      ActivityLocalModelServer thinkingClient(settings_, true, surroundings_);
      return thinkingClient.chat(system, user, schema, maximumOutputTokens, stop);
    }
    throw ActivityProcessingFailure(codeOfError(*error));
  }
  if (reply.status < 200 || reply.status > 299) throw ActivityProcessingFailure(Code::helperFailed);

  // A reply is counted, and logged, even when its content then fails.
  count(parsed, user.size());
  return answerText(parsed);
}

std::string ActivityLocalModelServer::endpointURL(std::string_view path) const {
  std::optional<std::string> url = localModelServerURL(settings_.endpoint, path);
  if (!url) throw ActivityProcessingFailure(Code::modelUnavailable);
  return std::move(*url);
}

const json::Value& ActivityLocalModelServer::memorySchema() { return memoryDraftSchema(); }

ActivityMemoryDraft ActivityLocalModelServer::generateDraft(std::string_view system, std::string_view user,
                                                            const std::stop_token& stop) {
  const std::string answer = chat(system, user, memorySchema(), memoryOutputTokens, stop);
  try {
    return json::decode<ActivityMemoryDraft>(answer, json::DecodingOptions{});
  } catch (const json::DecodingError&) {
    throw ActivityProcessingFailure(Code::invalidResponse);
  }
}

ActivityMemoryDraft ActivityLocalModelServer::generateDailyDraft(std::string_view system, std::string_view user,
                                                                 const std::stop_token& stop) {
  const std::string answer = chat(system, user, memorySchema(), memoryOutputTokens, stop);
  return json::decode<ActivityMemoryDraft>(answer, json::DecodingOptions{});
}

ActivityMemoryResponse ActivityLocalModelServer::synthesizeDiary(const ActivityDiaryRequest& request,
                                                                 const std::stop_token& stop) {
  const ActivityMemoryGeneration generate = [this](std::string_view system, std::string_view user,
                                                   const std::stop_token& callStop) {
    return generateDraft(system, user, callStop);
  };
  return ActivityMemorySynthesis::synthesize(request, settings_.displayLabel(), byteBudget(), generate, stop);
}

ActivityDiaryResponse ActivityLocalModelServer::synthesizeDailyDiary(const ActivityDiaryRequest& request,
                                                                     const std::stop_token& stop) {
  const ActivityMemoryGeneration generate = [this](std::string_view system, std::string_view user,
                                                   const std::stop_token& callStop) {
    return generateDailyDraft(system, user, callStop);
  };
  return ActivityMemorySynthesis::synthesizeDaily(request, settings_.displayLabel(), packetKeyDigest, byteBudget(),
                                                  generate, stop);
}

std::string ActivityLocalModelServer::requestBody(std::string_view system, std::string_view user,
                                                  const json::Value& schema, std::int64_t maximumOutputTokens) const {
  json::Value body = json::Value::Object{
      {"model", settings_.model},
      {"stream", false},
      {"format", schema},
      {"messages", json::Value::Array{json::Value::Object{{"role", "system"}, {"content", system}},
                                      json::Value::Object{{"role", "user"}, {"content", user}}}},
      {"options",
       json::Value::Object{{"temperature", 0}, {"num_ctx", contextTokens}, {"num_predict", maximumOutputTokens}}},
  };
  if (!thinking_) body["think"] = false;
  return json::encode(body, json::EncodingOptions{.pretty = false, .escapesSlashes = false});
}

LocalModelReply ActivityLocalModelServer::post(std::string body, const std::stop_token& stop) const {
  try {
    return postToLocalModelServer(endpointURL(chatPath), std::move(body), surroundings_.chatLimits, stop);
  } catch (const HttpError& error) {
    if (error.kind() == HttpError::Kind::responseTooLarge) throw ActivityProcessingFailure(Code::invalidResponse);
    throw;
  }
}

void ActivityLocalModelServer::count(const json::Value& reply, std::size_t userBytes) {
  const json::Value* prompt = reply.find("prompt_eval_count");
  const json::Value* output = reply.find("eval_count");
  calls_ = saturatingAdd<std::int64_t>(calls_, 1);
  promptTokens_ = saturatingAdd(promptTokens_, tokenCount(prompt));
  outputTokens_ = saturatingAdd(outputTokens_, tokenCount(output));
  if (TessarynEnvironment::value(debugVariable, surroundings_.environment) != "1") return;

  const std::string line = "narrative call " + std::to_string(calls_) + ": prompt " + shown(prompt, "0") +
                           " tokens, output " + shown(output, "0") + " tokens, done " +
                           shown(reply.find("done_reason"), "?") + ", input " + std::to_string(userBytes) + " bytes\n";
  if (surroundings_.writeDebugLine) {
    surroundings_.writeDebugLine(line);
  } else {
    writeToStandardError(line);
  }
}

}  // namespace tessaryn
