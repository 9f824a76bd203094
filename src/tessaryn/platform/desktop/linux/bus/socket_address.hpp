#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaryn::desktop::bus {

/// A socket of this computer that a bus address names: a path, or a name in the abstract space.
struct UnixSocketAddress {
  std::string name;
  bool abstract = false;

  bool operator==(const UnixSocketAddress&) const = default;
};

/// The socket of the first of the addresses in `address` (apart by ";") that names one with the
/// transport "unix" and the key "path" or "abstract"; other keys, such as "guid", are left alone,
/// and values are unescaped ("%2f"). Nothing when none does.
std::optional<UnixSocketAddress> unixSocketOf(std::string_view address);

/// Connects to the socket that `address` names; answers the connected socket (close-on-exec, not
/// blocking), or -1 when it names none or the connect fails. Never waits: a listener with no room
/// for one more connection fails the connect at once.
int connectToUnixSocket(const UnixSocketAddress& address);

}  // namespace tessaryn::desktop::bus
