#pragma once

#include <sys/types.h>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temporary_folder.hpp"
#include "tessaryn/foundation/json/value.hpp"
#include "tessaryn/library/chats/codex/codex_history_client.hpp"

namespace tessaryn::testing {

/// A scripted Codex app server (tests/data/library/chats/codex_app_server.py) behind an executable
/// that stands where `codex` would, with a scenario that the test writes.
class ScriptedCodex {
 public:
  explicit ScriptedCodex(json::Value::Object scenario);

  const std::filesystem::path& executable() const { return executable_; }
  /// Options that start the script in a clean environment and bound its life by `lifetimeSeconds`.
  CodexClientOptions options(double lifetimeSeconds = 60) const;

  /// The request lines the server received, in order.
  std::vector<std::string> receivedLines() const;
  /// The server's process id, once it has started.
  pid_t pid() const;
  const TemporaryFolder& folder() const { return folder_; }

 private:
  TemporaryFolder folder_{"codex"};
  std::filesystem::path executable_;
  std::filesystem::path scenario_;
};

/// Whether a process with this id still exists (a zombie that nobody reaped does).
bool processExists(pid_t pid);

}  // namespace tessaryn::testing
