#pragma once

#include <fmt/format.h>

#include <string>

#include "tessaryn/foundation/json/activity_wire.hpp"

namespace tessaryn::testing {

/// One line of a Claude Code session: a message of `role` with `text` in session `session`, stamped
/// 2024-05-01T12:00:00Z and ended by a line feed.
inline std::string sessionLine(const std::string& session, const std::string& role, const std::string& text) {
  return fmt::format(R"({{"sessionId":{},"timestamp":"2024-05-01T12:00:00Z","message":{{"role":{},"content":{}}}}})",
                     ActivityWire::encode(session), ActivityWire::encode(role), ActivityWire::encode(text)) +
         "\n";
}

}  // namespace tessaryn::testing
