#pragma once

#include <string_view>

namespace tessaryn::testing {

/// Every name below this domain resolves to 127.0.0.1 in this test program, which defines its own
/// getaddrinfo (loopback_names.cpp) for every caller, the transfer library's resolver among them:
/// a name of the public internet turned against this computer, without touching the name service.
inline constexpr std::string_view loopbackDomain = "loopback.test";

}  // namespace tessaryn::testing
