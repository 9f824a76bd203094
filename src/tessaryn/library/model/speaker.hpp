#pragma once

#include <boost/describe.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace tessaryn {

// The four cases of `Speaker`. Each is coded as an object with one key, the case name:
// {"me": {}}, {"them": {}}, {"anonymous": {"_0": label}}, {"named": {"_0": name}}. Reading ignores
// keys that are not case names and fails with "Invalid number of keys found, expected one." unless
// exactly one is present.
namespace speaker {

/// The user: the microphone side.
struct Me {
  static constexpr std::string_view codingCase = "me";
  bool operator==(const Me&) const = default;
};
BOOST_DESCRIBE_STRUCT(Me, (), ())

/// The other side of a call: the system audio.
struct Them {
  static constexpr std::string_view codingCase = "them";
  bool operator==(const Them&) const = default;
};
BOOST_DESCRIBE_STRUCT(Them, (), ())

/// A voice that speaker separation told apart but nobody named; `_0` is its label.
struct Anonymous {
  static constexpr std::string_view codingCase = "anonymous";
  std::string _0;
  bool operator==(const Anonymous&) const = default;
};
BOOST_DESCRIBE_STRUCT(Anonymous, (), (_0))

/// A person, by name (for an imported chat, the message's role).
struct Named {
  static constexpr std::string_view codingCase = "named";
  std::string _0;
  bool operator==(const Named&) const = default;
};
BOOST_DESCRIBE_STRUCT(Named, (), (_0))

}  // namespace speaker

/// Who spoke a passage. The cases keep this order, which is also their case number.
using Speaker = std::variant<speaker::Me, speaker::Them, speaker::Anonymous, speaker::Named>;

/// "Me", "Them", "Speaker " followed by the label, or the name itself.
std::string displayName(const Speaker& speaker);

}  // namespace tessaryn
