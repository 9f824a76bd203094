#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tessaryn/foundation/os/environment.hpp"

namespace tessaryn {

/// The proxy through which a request of the public route to `host` goes, read from the
/// environment as the transfer library itself reads it: the first of https_proxy, HTTPS_PROXY,
/// all_proxy and ALL_PROXY that is set and not empty, unless the first of no_proxy and NO_PROXY
/// that is set and not empty names the host. Nothing: the request goes straight to the host.
///
/// `host` is the host of the URL as the transfer library normalised it: a name, a dotted IPv4
/// address, or an IPv6 address in brackets. A no_proxy list holds entries separated by commas or
/// blanks, and "*" alone names every host. A name names that host and every host below it, in any
/// letter case, with or without a dot before or after it; an address, with a prefix length
/// ("10.0.0.0/8") or without one, names the addresses it covers, and only those.
///
/// The caller hands the answer to the transfer library, proxy or none, so that the library never
/// makes a choice of its own: which connections a request makes is known before the first.
std::optional<std::string> proxyFor(std::string_view host, const Environment& environment);

}  // namespace tessaryn
