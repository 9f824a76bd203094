#include "tessaryn/library/chats/codex/codex_failures.hpp"

namespace tessaryn {

CodexReadFailure::CodexReadFailure(std::int64_t code)
    : std::runtime_error("Codex read-only history request failed (code " + std::to_string(code) + ")."), code_(code) {}

}  // namespace tessaryn
