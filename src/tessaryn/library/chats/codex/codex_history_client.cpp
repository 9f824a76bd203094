#include "tessaryn/library/chats/codex/codex_history_client.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "tessaryn/foundation/core/on_failure.hpp"
#include "tessaryn/foundation/core/tessaryn_error.hpp"
#include "tessaryn/foundation/json/activity_wire.hpp"

namespace tessaryn {
namespace {

using json::Value;

constexpr std::string_view stoppedOrTimedOut = "Codex collection stopped or timed out. No inference was requested.";
constexpr std::string_view stoppedInOversizedResponse = "Codex collection stopped during an oversized response.";
constexpr std::string_view oversizedResponse =
    "Codex turn response exceeds 256 MiB. This conversation was not imported.";
constexpr std::string_view onlyReadOnlyMethods = "Only read-only transcript methods are allowed.";
constexpr std::string_view serverRequest =
    "Codex requested an action during read-only collection. Nothing was approved.";
constexpr std::string_view unsupportedResponse = "Unsupported Codex app-server response.";
constexpr std::string_view initializedNotification = R"({"method":"initialized"})";

bool isAllowed(std::string_view method) {
  return std::find(std::begin(CodexHistoryClient::allowedMethods), std::end(CodexHistoryClient::allowedMethods),
                   method) != std::end(CodexHistoryClient::allowedMethods);
}

Value::Object initializeParameters() {
  Value::Object clientInfo{
      {"name", "tessaryn_transcript_reader"}, {"title", "Tessaryn transcript collection"}, {"version", "0.2.0"}};
  Value::Object capabilities{{"experimentalApi", true}};
  return {{"clientInfo", std::move(clientInfo)}, {"capabilities", std::move(capabilities)}};
}

ChildCommand serverCommand(const std::filesystem::path& codex, const CodexClientOptions& options) {
  return ChildCommand{.executable = codex,
                      .arguments = {"app-server", "--listen", "stdio://"},
                      .environment = options.environment.value_or(currentProcessEnvironment()),
                      .workingFolder = std::nullopt};
}

ChildSessionOptions sessionOptions(const CodexClientOptions& options) {
  ChildSessionOptions session;
  session.lineLimit = options.maximumResponseBytes;
  session.error.keep = false;
  session.terminationGraceSeconds = options.terminationGraceSeconds;
  return session;
}

/// A message may be as long as the longest line the client accepts.
json::Limits lineLimits(std::string_view line) {
  json::Limits limits;
  limits.maximumBytes = std::max(limits.maximumBytes, line.size());
  return limits;
}

bool hasIntegerID(const Value& message, std::int64_t id) {
  const Value* member = message.find("id");
  return member && member->kind() == Value::Kind::integer && member->asInt64() == id;
}

}  // namespace

CodexHistoryClient::CodexHistoryClient(ChildProcessSession session, Deadline deadline, std::stop_token stop)
    : session_(std::move(session)), deadline_(deadline), stop_(std::move(stop)) {}

CodexHistoryClient::CodexHistoryClient(CodexHistoryClient&& other) noexcept
    : session_(std::move(other.session_)),
      deadline_(other.deadline_),
      stop_(std::move(other.stop_)),
      sequence_(other.sequence_),
      closed_(std::exchange(other.closed_, true)) {}

CodexHistoryClient& CodexHistoryClient::operator=(CodexHistoryClient&& other) noexcept {
  if (this == &other) return *this;
  close();
  session_ = std::move(other.session_);
  deadline_ = other.deadline_;
  stop_ = std::move(other.stop_);
  sequence_ = other.sequence_;
  closed_ = std::exchange(other.closed_, true);
  return *this;
}

CodexHistoryClient::~CodexHistoryClient() { close(); }

CodexHistoryClient CodexHistoryClient::launch(const std::filesystem::path& codex, const CodexClientOptions& options) {
  CodexHistoryClient client(ChildProcessSession(serverCommand(codex, options), sessionOptions(options)),
                            Deadline::after(options.lifetimeSeconds), options.stop);
  {
    const OnFailure closeClient([&] { client.close(); });
    client.request("initialize", initializeParameters());
    client.send(initializedNotification);
  }
  return client;
}

json::Value::Object CodexHistoryClient::request(std::string_view method, json::Value::Object params) {
  if (!isAllowed(method)) throw CodexFatalFailure(std::string(onlyReadOnlyMethods));
  if (closed_ || !session_.isRunning()) throw CodexFatalFailure(std::string(stoppedOrTimedOut));
  const std::int64_t id = ++sequence_;
  const Value::Object message{{"id", id}, {"method", method}, {"params", std::move(params)}};
  send(ActivityWire::encode(Value(message)));
  return awaitResponse(id);
}

void CodexHistoryClient::close() {
  if (std::exchange(closed_, true)) return;
  session_.stop();
}

void CodexHistoryClient::send(std::string_view line) {
  try {
    session_.writeLine(line, deadline_, stop_);
  } catch (const ChildProcessError& error) {
    if (error.kind() == ChildProcessError::Kind::deadline) stopAfterDeadline();
    throw;
  }
}

json::Value::Object CodexHistoryClient::awaitResponse(std::int64_t id) {
  while (true) {
    const std::string line = nextLine();
    if (line.empty()) continue;
    Value message = json::parse(line, lineLimits(line));
    if (!message.isObject()) continue;
    // The server asks the client to act (approve a command, say): never answered.
    if (message.find("id") && message.find("method")) throw CodexFatalFailure(std::string(serverRequest));
    // Notifications and late answers to earlier requests.
    if (!hasIntegerID(message, id)) continue;

    if (const Value* error = message.find("error"); error && error->isObject()) {
      const Value* code = error->find("code");
      throw CodexReadFailure(code && code->kind() == Value::Kind::integer ? code->asInt64() : 0);
    }
    if (const Value* result = message.find("result"); result && result->isObject()) {
      return std::move(message.asObject().find("result")->second.asObject());
    }
    throw CodexFatalFailure(std::string(unsupportedResponse));
  }
}

std::string CodexHistoryClient::nextLine() {
  try {
    auto line = session_.readLine(deadline_, stop_);
    if (!line) throw CodexFatalFailure(std::string(stoppedOrTimedOut));
    return std::move(*line);
  } catch (const ChildProcessError& error) {
    switch (error.kind()) {
      case ChildProcessError::Kind::deadline:
        stopAfterDeadline();
      case ChildProcessError::Kind::lineTooLong:
        if (session_.outputEnded()) throw CodexFatalFailure(std::string(stoppedInOversizedResponse));
        // The long line was skipped up to its newline: the next request reads on from the next line.
        throw TessarynError::configuration(std::string(oversizedResponse));
      case ChildProcessError::Kind::inputClosed:
        break;
    }
    throw;
  }
}

void CodexHistoryClient::stopAfterDeadline() {
  close();
  throw CodexFatalFailure(std::string(stoppedOrTimedOut));
}

}  // namespace tessaryn
