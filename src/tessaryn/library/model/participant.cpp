#include "tessaryn/library/model/participant.hpp"

#include "tessaryn/foundation/json/coding.hpp"
#include "tessaryn/foundation/text/white_space.hpp"

namespace tessaryn {
namespace {

// The stored form, in which "isMe" may be missing or null.
struct StoredParticipant {
  std::string name;
  std::optional<std::string> email;
  std::optional<bool> isMe;
};
BOOST_DESCRIBE_STRUCT(StoredParticipant, (), (name, email, isMe))

/// A name and an address taken from "Name <address>"; empty parts are left empty.
struct NameAndAddress {
  std::string_view name;
  std::string_view address;
};

std::optional<NameAndAddress> splitAngleAddress(std::string_view text) {
  if (!text.ends_with('>')) return std::nullopt;
  const auto opening = text.rfind('<');
  if (opening == std::string_view::npos) return std::nullopt;
  return NameAndAddress{trimmed(text.substr(0, opening)), trimmed(text.substr(opening + 1, text.size() - opening - 2))};
}

std::optional<Participant> fromNameAndAddress(const NameAndAddress& parts, bool isMe) {
  if (parts.name.empty() && parts.address.empty()) return std::nullopt;
  if (parts.address.empty()) return Participant{std::string(parts.name), std::nullopt, isMe};
  // An address alone in angle brackets names the participant too.
  const std::string_view name = parts.name.empty() ? parts.address : parts.name;
  return Participant{std::string(name), std::string(parts.address), isMe};
}

}  // namespace

std::optional<Participant> Participant::parsing(std::string_view text, bool isMe) {
  const std::string_view plain = trimmed(text);
  if (plain.empty()) return std::nullopt;
  if (const auto parts = splitAngleAddress(plain)) return fromNameAndAddress(*parts, isMe);
  // A bare address has an "@" and no blank; a sentence with an "@" in it is a name.
  const bool isBareAddress = plain.find('@') != std::string_view::npos && plain.find(' ') == std::string_view::npos;
  if (isBareAddress) return Participant{std::string(plain), std::string(plain), isMe};
  return Participant{std::string(plain), std::nullopt, isMe};
}

void writeJSON(json::Value& out, const Participant& participant) {
  out = json::toValue(StoredParticipant{participant.name, participant.email, participant.isMe});
}

void readJSON(const json::Value& in, Participant& participant) {
  auto stored = json::fromValue<StoredParticipant>(in);
  participant = Participant{std::move(stored.name), std::move(stored.email), stored.isMe.value_or(false)};
}

}  // namespace tessaryn
