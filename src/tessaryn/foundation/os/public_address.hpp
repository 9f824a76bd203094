#pragma once

#include <sys/socket.h>

namespace tessaryn {

/// Whether a socket address is one of the public internet: an address that the IANA IPv4 and IPv6
/// special-purpose address registries mark globally reachable, or that none of their entries
/// covers. Multicast and deprecated site-local addresses are not public either. An IPv6 form that
/// carries an IPv4 address (compatible, mapped, translated, NAT64 at 64:ff9b::/96, 6to4) is public
/// only when the IPv4 address is. An address of any other family is not public.
bool isPublicAddress(const sockaddr& address);

}  // namespace tessaryn
