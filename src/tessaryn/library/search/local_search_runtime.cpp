#include "tessaryn/library/search/local_search_runtime.hpp"

#include <unistd.h>

#include <string>
#include <utility>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/json/coding_error.hpp"
#include "tessaryn/foundation/json/tessaryn_json.hpp"
#include "tessaryn/foundation/os/child_process.hpp"
#include "tessaryn/foundation/os/support_folders.hpp"

namespace tessaryn::LocalSearchRuntime {
namespace {

// The operations that rewrite the whole index may run for hours.
constexpr std::string_view maintenanceOperations[] = {"index", "compact"};

double timeLimitOf(std::string_view operation) {
  for (const auto maintenance : maintenanceOperations) {
    if (operation == maintenance) return maintenanceSeconds;
  }
  return operationSeconds;
}

bool isExecutableFile(const std::filesystem::path& path) {
  // A program that cannot be looked at cannot be started either, so it is no candidate.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// A failed child may still have said why, as {"error": sentence}.
std::optional<std::string> adapterError(const std::string& output) {
  try {
    const json::Value reply = json::parse(output);
    const json::Value* error = reply.find("error");
    if (error && error->isString()) return error->asString();
    return std::nullopt;
  } catch (const json::DecodingError&) {
    return std::nullopt;  // Not JSON: the exit status is all there is.
  }
}

[[noreturn]] void failChild(const ChildProcessResult& result) {
  if (auto sentence = adapterError(result.output)) throw TessarynError::configuration(std::move(*sentence));
  const std::string ending = result.termination.signal
                                 ? "signal " + std::to_string(*result.termination.signal)
                                 : "exit " + std::to_string(result.termination.exitStatus.value_or(-1));
  throw TessarynError::configuration("Local search process failed (" + ending +
                                     "). Retry installation or update the index.");
}

json::Value requestOf(std::string_view operation, const json::Value::Object& arguments, const Context& context) {
  json::Value::Object config;
  config["enabled"] = context.config.enabled;
  config["agentAccess"] = context.config.agentAccess;
  config["indexTools"] = context.config.indexTools;

  json::Value::Object request;
  request["operation"] = std::string(operation);
  request["args"] = arguments;
  request["config"] = std::move(config);
  request["storeRoot"] = context.storeRoot.string();
  request["modulePath"] = moduleURL(context.config, context.environment).string();
  return request;
}

std::string resultOf(const std::string& reply) {
  const json::Value value = json::parse(reply);
  if (!value.isObject()) throw TessarynError::configuration("Invalid local search response.");
  if (const json::Value* error = value.find("error"); error && error->isString()) {
    throw TessarynError::configuration(error->asString());
  }
  const json::Value* result = value.find("result");
  if (!result || !(result->isObject() || result->isArray())) {
    throw TessarynError::configuration("Invalid local search response.");
  }
  return json::encode(*result);
}

}  // namespace

std::filesystem::path addonDirectory(const Environment& environment) {
  return productSupportFolder(environment) / "addons" / "local-search";
}

std::filesystem::path nodeURL(const TranscriptSearchConfig& config, const Environment& environment) {
  if (config.nodePath) return *config.nodePath;
  return addonDirectory(environment) / "runtime" / "bin" / "node";
}

std::filesystem::path moduleURL(const TranscriptSearchConfig& config, const Environment& environment) {
  if (config.modulePath) return *config.modulePath;
  return addonDirectory(environment);
}

std::filesystem::path adapterURL(const CoreResources& resources) {
  auto script = resources.file("local-search", "mjs");
  if (!script) throw TessarynError::configuration("Missing Local Search adapter.");
  return std::move(*script);
}

std::string runProcess(const ProcessRun& run, const ProcessEnvironment& inherited) {
  ChildCommand command;
  command.executable = run.executable;
  command.arguments = run.arguments;
  command.environment = inherited;
  command.workingFolder = run.currentDirectory;
  for (const auto& [name, value] : run.environment) command.environment[name] = value;

  ChildRunOptions options;
  options.input = run.input;
  options.output.limit = outputLimit;
  options.error.keep = false;
  ChildProcessResult result = runChildProcess(command, options, Deadline::after(run.timeoutSeconds));
  if (result.ending == ChildEnding::deadline) {
    throw TessarynError::configuration("Local search timed out. Retry the operation.");
  }
  if (result.ending == ChildEnding::outputLimit) {
    throw TessarynError::configuration("Local search response exceeded 16 MiB.");
  }
  if (!result.succeeded()) failChild(result);
  return std::move(result.output);
}

std::string run(std::string_view operation, const json::Value::Object& arguments, const Context& context) {
  const std::string request = json::encode(requestOf(operation, arguments, context));
  const std::filesystem::path node = nodeURL(context.config, context.environment);
  if (!isExecutableFile(node)) throw TessarynError::configuration("Install Local Search in Settings first.");
  const std::filesystem::path script = adapterURL(*context.resources);

  ProcessRun child;
  child.executable = node;
  child.arguments = {script.string()};
  child.input = request;
  child.timeoutSeconds = timeLimitOf(operation);
  const std::string reply = runProcess(child, context.environment.variables());
  return resultOf(reply);
}

TranscriptSearchStatus status(const Context& context) {
  if (!isExecutableFile(nodeURL(context.config, context.environment))) {
    TranscriptSearchStatus notInstalled;
    notInstalled.enabled = context.config.enabled;
    notInstalled.agentAccess = context.config.agentAccess;
    return notInstalled;
  }
  return TessarynJSON::decode<TranscriptSearchStatus>(run("status", {}, context));
}

TranscriptSearchResponse search(const TranscriptSearchQuery& query, const Context& context) {
  const json::Value encoded = json::parse(TessarynJSON::encode(query));
  const json::Value::Object arguments = encoded.isObject() ? encoded.asObject() : json::Value::Object{};
  return TessarynJSON::decode<TranscriptSearchResponse>(run("search", arguments, context));
}

std::string passage(const TranscriptSearchAnchor& anchor, const Context& context) {
  json::Value::Object arguments;
  arguments["passageID"] = passageID(anchor);
  return run("get_passage", arguments, context);
}

std::string passageID(const TranscriptSearchAnchor& anchor) {
  return anchor.transcriptID.text() + ":" + anchor.revision + ":" + std::to_string(anchor.message) + ":" +
         std::to_string(anchor.block) + ":" + std::to_string(anchor.location) + ":" + std::to_string(anchor.length);
}

}  // namespace tessaryn::LocalSearchRuntime
