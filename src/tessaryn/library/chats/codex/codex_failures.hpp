#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tessaryn {

/// The Codex app server refused one request. The caller may try another method or go on with the
/// next conversation. `what()` is "Codex read-only history request failed (code N).".
class CodexReadFailure : public std::runtime_error {
 public:
  explicit CodexReadFailure(std::int64_t code);
  /// The JSON-RPC error code of the refusal; 0 when it carried none.
  std::int64_t code() const { return code_; }

 private:
  std::int64_t code_;
};

/// The exchange with the Codex app server cannot go on; a history export stops on it. `what()` is
/// the message.
class CodexFatalFailure : public std::runtime_error {
 public:
  explicit CodexFatalFailure(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tessaryn
