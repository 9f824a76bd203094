#pragma once

#include <sys/socket.h>

namespace tessaryn {

/// Whether a socket address is one of the public internet: not this computer, nor a private,
/// shared, link-local, unspecified, multicast or broadcast address, in IPv4 or IPv6 (an IPv4
/// address written in IPv6 form is judged as IPv4). An address of any other family is not public.
bool isPublicAddress(const sockaddr& address);

}  // namespace tessaryn
