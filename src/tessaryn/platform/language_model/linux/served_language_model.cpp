#include "tessaryn/platform/language_model/linux/served_language_model.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "tessaryn/activity/policy/narrative_settings.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/writer.hpp"
#include "tessaryn/foundation/os/http_error.hpp"
#include "tessaryn/foundation/os/tessaryn_environment.hpp"

namespace tessaryn {
namespace {

using Kind = LanguageModelError::Kind;

constexpr std::string_view listingPath = "/api/tags";
constexpr std::string_view chatPath = "/api/chat";
constexpr std::string_view latestSuffix = ":latest";
constexpr std::string_view schemaLead = "\n\nAnswer with one JSON value that follows this JSON schema:\n";

// The name reaches a request body and the endpoint decides where captured text goes, so both are
// held to the rules of the narrative settings for a local server.
bool isServable(const ServedModelSettings& settings) {
  if (!settings.model) return false;
  const ActivityNarrativeSettings asNarrative{
      .provider = std::string(ActivityNarrativeSettings::localServerProvider),
      .model = *settings.model,
      .endpoint = settings.endpoint,
  };
  return asNarrative.isValid();
}

bool listsModel(const json::Value& listing, std::string_view model) {
  const json::Value* models = listing.find("models");
  if (!models || !models->isArray()) return false;
  const std::string latest = std::string(model) + std::string(latestSuffix);
  return std::any_of(models->asArray().begin(), models->asArray().end(), [&](const json::Value& entry) {
    const json::Value* name = entry.find("name");
    return name && name->isString() && (name->asString() == model || name->asString() == latest);
  });
}

std::string systemText(std::string_view instructions, const GenerationSchema& schema) {
  return std::string(instructions) + std::string(schemaLead) + schema.jsonSchemaText();
}

void writeMessage(json::Writer& writer, std::string_view role, std::string_view content) {
  writer.beginObject();
  writer.key("role");
  writer.string(role);
  writer.key("content");
  writer.string(content);
  writer.endObject();
}

// The schema goes in as written, so that its properties keep their order.
std::string chatBody(std::string_view model, std::string_view system, std::string_view prompt,
                     const GenerationSchema& schema, const GenerationOptions& options) {
  std::string body;
  json::Writer writer(body, json::EncodingOptions{.escapesSlashes = false});
  writer.beginObject();
  writer.key("model");
  writer.string(model);
  writer.key("stream");
  writer.boolean(false);
  writer.key("format");
  schema.writeJsonSchema(writer);
  writer.key("messages");
  writer.beginArray();
  writeMessage(writer, "system", system);
  writeMessage(writer, "user", prompt);
  writer.endArray();
  writer.key("options");
  writer.beginObject();
  writer.key("temperature");
  writer.real(options.temperature);
  writer.key("num_ctx");
  writer.integer(ServedLanguageModel::contextTokens);
  writer.key("num_predict");
  writer.integer(options.maximumResponseTokens);
  writer.endObject();
  // Without these the server drops the start of a long prompt, or of the answer, unannounced.
  writer.key("truncate");
  writer.boolean(false);
  writer.key("shift");
  writer.boolean(false);
  writer.endObject();
  writer.finish();
  return body;
}

void requireFits(std::string_view system, std::string_view prompt, const GenerationOptions& options) {
  const auto inputBytes = static_cast<std::int64_t>(system.size() + prompt.size());
  if (inputBytes + options.maximumResponseTokens > ServedLanguageModel::contextTokens) {
    throw LanguageModelError(Kind::exceededContextWindowSize, "the prompt does not fit the model's window");
  }
}

LocalModelReply exchanged(const std::string& url, std::string body, const LocalModelExchangeLimits& limits,
                          const std::stop_token& stop) {
  try {
    return postToLocalModelServer(url, std::move(body), limits, stop);
  } catch (const HttpError& error) {
    // A flood is an answer that is not of the shape asked for; everything else is the server's.
    const Kind kind = error.kind() == HttpError::Kind::responseTooLarge ? Kind::decodingFailure : Kind::other;
    throw LanguageModelError(kind, error.what());
  }
}

json::Value parsedOr(std::string_view text, Kind kind, const char* what) {
  try {
    return json::parse(text);
  } catch (const json::DecodingError&) {
    throw LanguageModelError(kind, what);
  }
}

bool succeeded(const LocalModelReply& reply) { return reply.status >= 200 && reply.status <= 299; }

// What the server's reply carries: the answer text, or why there is none. A failed status with a
// body that says nothing readable is the server's failure, not a malformed answer.
std::string answerText(const LocalModelReply& reply) {
  const Kind unreadable = succeeded(reply) ? Kind::decodingFailure : Kind::other;
  const json::Value body = parsedOr(reply.body, unreadable, "the server's reply is not JSON");
  if (!body.isObject()) throw LanguageModelError(Kind::decodingFailure, "the server's reply is not an object");
  if (const json::Value* error = body.find("error"); error && error->isString()) {
    throw LanguageModelError(Kind::other, error->asString());
  }
  if (!succeeded(reply)) {
    throw LanguageModelError(Kind::other, "the server answered with status " + std::to_string(reply.status));
  }
  const json::Value* message = body.find("message");
  const json::Value* content = message ? message->find("content") : nullptr;
  if (!content || !content->isString()) throw LanguageModelError(Kind::decodingFailure, "the reply has no answer");
  if (const json::Value* reason = body.find("done_reason");
      reason && reason->isString() && reason->asString() == "length") {
    throw LanguageModelError(Kind::decodingFailure, "the answer was cut at its length limit");
  }
  return content->asString();
}

}  // namespace

ServedModelSettings ServedModelSettings::fromEnvironment(const Environment& environment) {
  ServedModelSettings settings;
  auto model = TessarynEnvironment::value(modelVariable, environment);
  if (model && !model->empty()) settings.model = std::move(model);
  if (auto endpoint = TessarynEnvironment::value(endpointVariable, environment))
    settings.endpoint = std::move(*endpoint);
  return settings;
}

ServedLanguageModel::ServedLanguageModel(ServedModelSettings settings) : settings_(std::move(settings)) {}

// A probe that is cancelled leaves the flag unset, so the next ask probes afresh.
bool ServedLanguageModel::isAvailable(const std::stop_token& stop) {
  std::call_once(probed_, [this, &stop] { available_ = probe(stop); });
  return available_;
}

bool ServedLanguageModel::probe(const std::stop_token& stop) const {
  if (!isServable(settings_)) return false;
  const auto url = localModelServerURL(settings_.endpoint, listingPath);
  if (!url) return false;
  try {
    const auto reply = getFromLocalModelServer(*url, settings_.probeLimits, stop);
    return listsModel(json::parse(reply.body), settings_.model.value_or(""));
  } catch (const HttpError&) {
    return false;
  } catch (const json::DecodingError&) {
    return false;
  }
}

json::Value ServedLanguageModel::respond(std::string_view instructions, std::string_view prompt,
                                         const GenerationSchema& schema, const GenerationOptions& options,
                                         const std::stop_token& stop) {
  throwIfCancelled(stop);
  if (!isAvailable(stop)) throw LanguageModelError(Kind::assetsUnavailable, "no model is served on this machine");
  const auto url = localModelServerURL(settings_.endpoint, chatPath);
  if (!url) throw LanguageModelError(Kind::other, "the model server's address is no URL");
  const std::string system = systemText(instructions, schema);
  requireFits(system, prompt, options);

  const auto reply = exchanged(*url, chatBody(settings_.model.value_or(""), system, prompt, schema, options),
                               settings_.generationLimits, stop);
  json::Value value = parsedOr(answerText(reply), Kind::decodingFailure, "the answer is not JSON");
  if (!schema.admits(value)) throw LanguageModelError(Kind::decodingFailure, "the answer is not of the schema's shape");
  return value;
}

}  // namespace tessaryn
