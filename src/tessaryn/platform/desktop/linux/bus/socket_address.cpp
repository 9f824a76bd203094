#include "tessaryn/platform/desktop/linux/bus/socket_address.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "tessaryn/foundation/text/percent_encoding.hpp"

namespace tessaryn::desktop::bus {

namespace {

// The value of `key` among the comma-separated keys of one address; nothing when it has none.
std::optional<std::string> valueOf(std::string_view keys, std::string_view key) {
  while (!keys.empty()) {
    const auto comma = keys.find(',');
    const auto pair = keys.substr(0, comma);
    keys = comma == std::string_view::npos ? std::string_view() : keys.substr(comma + 1);
    const auto equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == key) {
      return percentDecoded(pair.substr(equals + 1));
    }
  }
  return std::nullopt;
}

std::optional<UnixSocketAddress> socketOfOne(std::string_view one) {
  constexpr std::string_view transport = "unix:";
  if (!one.starts_with(transport)) return std::nullopt;
  const auto keys = one.substr(transport.size());
  if (auto path = valueOf(keys, "path"); path && !path->empty()) return UnixSocketAddress{std::move(*path), false};
  if (auto name = valueOf(keys, "abstract"); name && !name->empty()) return UnixSocketAddress{std::move(*name), true};
  return std::nullopt;
}

}  // namespace

std::optional<UnixSocketAddress> unixSocketOf(std::string_view address) {
  while (!address.empty()) {
    const auto semicolon = address.find(';');
    if (auto socket = socketOfOne(address.substr(0, semicolon))) return socket;
    address = semicolon == std::string_view::npos ? std::string_view() : address.substr(semicolon + 1);
  }
  return std::nullopt;
}

int connectToUnixSocket(const UnixSocketAddress& address) {
  sockaddr_un place{};
  place.sun_family = AF_UNIX;
  // An abstract name starts with a zero byte and is not ended by one; a path is.
  const std::size_t offset = address.abstract ? 1 : 0;
  if (offset + address.name.size() + (address.abstract ? 0 : 1) > sizeof(place.sun_path)) return -1;
  std::memcpy(place.sun_path + offset, address.name.data(), address.name.size());
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + address.name.size() +
                                             (address.abstract ? 0 : 1));
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (socket < 0) return -1;
  if (::connect(socket, reinterpret_cast<const sockaddr*>(&place), length) != 0) {
    ::close(socket);
    return -1;
  }
  return socket;
}

}  // namespace tessaryn::desktop::bus
