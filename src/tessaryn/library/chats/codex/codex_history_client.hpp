#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string_view>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/foundation/os/child_process_session.hpp"
#include "tessaryn/foundation/os/process_environment.hpp"
#include "tessaryn/library/chats/codex/codex_failures.hpp"

namespace tessaryn {

/// How a Codex history client starts and bounds its app server. Tests replace all of it.
struct CodexClientOptions {
  /// The whole life of the client: every request, read and write ends by then, and the server is
  /// killed and reaped.
  double lifetimeSeconds = 600;
  /// The longest line the server may send.
  std::size_t maximumResponseBytes = std::size_t{256} * 1024 * 1024;
  /// The server's environment: this process's own unless a caller gives another.
  std::optional<ProcessEnvironment> environment;
  double terminationGraceSeconds = kDefaultTerminationGraceSeconds;
  std::stop_token stop;
};

/// Reads the conversation history of the Codex agent through the agent's own app server: `codex
/// app-server --listen stdio://` as a child, spoken to in JSON-RPC style with one JSON object per
/// line (members "id", "method" and "params", keys sorted, no "jsonrpc"). Only four read-only methods
/// may be sent, so collecting history can never start a model run, approve a tool or change the
/// agent's state; a request from the server ends the exchange unanswered.
///
/// Requests are strictly one after another, from one thread. The server's standard error goes to the
/// null device.
class CodexHistoryClient {
 public:
  /// The only methods a request may name.
  static constexpr std::string_view allowedMethods[] = {"initialize", "thread/list", "thread/read",
                                                        "thread/turns/list"};

  /// Starts the server, sends "initialize" (id 1) and the "initialized" notification. Throws the
  /// platform's error when the executable cannot be started, and any error of the handshake, after
  /// stopping the server.
  static CodexHistoryClient launch(const std::filesystem::path& codex, const CodexClientOptions& options = {});

  CodexHistoryClient(CodexHistoryClient&&) noexcept;
  CodexHistoryClient& operator=(CodexHistoryClient&&) noexcept;
  ~CodexHistoryClient();

  /// Sends one request and returns the "result" object of its response, skipping blank lines,
  /// notifications and answers to other ids. Throws `CodexReadFailure` for an "error" response,
  /// `CodexFatalFailure` for a method outside the four (nothing is sent), a server that stopped or
  /// ran past its lifetime (it is then killed and reaped), a request from the server, or a response
  /// without a result; `TessarynError` (configuration) for a line over the response limit, after which
  /// the next request reads on from the next line; the JSON reader's error for a line that is not JSON.
  json::Value::Object request(std::string_view method, json::Value::Object params);

  /// Stops the server: closes its input, terminates it when it still runs and reaps it. Never fails;
  /// calling it again is harmless.
  void close();

  /// The id of the last request sent.
  std::int64_t sequence() const { return sequence_; }

 private:
  CodexHistoryClient(ChildProcessSession session, Deadline deadline, std::stop_token stop);

  void send(std::string_view line);
  json::Value::Object awaitResponse(std::int64_t id);
  std::string nextLine();
  [[noreturn]] void stopAfterDeadline();

  ChildProcessSession session_;
  Deadline deadline_;
  std::stop_token stop_;
  std::int64_t sequence_ = 0;
  bool closed_ = false;
};

}  // namespace tessaryn
