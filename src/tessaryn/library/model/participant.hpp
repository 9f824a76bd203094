#pragma once

#include <boost/describe.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tessaryn::json {
class Value;
}

namespace tessaryn {

/// A participant of a meeting.
struct Participant {
  std::string name;
  std::optional<std::string> email;
  bool isMe = false;  ///< Always written; a missing or null key reads as false.

  /// The participant that a typed text names: "Ada Lovelace <ada@example.com>", a bare address,
  /// an address in angle brackets, or a name. Nothing for a blank text or for "<>".
  static std::optional<Participant> parsing(std::string_view text, bool isMe);

  bool operator==(const Participant&) const = default;
};
BOOST_DESCRIBE_STRUCT(Participant, (), (name, email, isMe))

void writeJSON(json::Value& out, const Participant& participant);
void readJSON(const json::Value& in, Participant& participant);

}  // namespace tessaryn
