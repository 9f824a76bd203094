#pragma once

#include <string_view>

namespace tessaryn {

/// Whether `host` names this computer: "localhost" (in any case), an IPv4 address in 127.0.0.0/8
/// written as four decimal parts, or the IPv6 loopback "::1", bare or in brackets as a URL writes
/// it. Anything else, a name that merely resolves to a loopback address included, is not.
bool isLoopbackHost(std::string_view host);

}  // namespace tessaryn
