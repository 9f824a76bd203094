#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tessaryn {

/// A request that got no usable response. Each kind is its own sentence, so a caller can tell a
/// redirect or an oversized response from a server that is down or too slow.
class HttpError : public std::runtime_error {
 public:
  enum class Kind : std::uint8_t {
    invalidAddress,    ///< Not a web address this route may use.
    notLoopback,       ///< A loopback-only request to another host; nothing was sent.
    notPublic,         ///< A public-only request to this computer or a private network; nothing was sent.
    couldNotConnect,   ///< Refused, unreachable, or the name did not resolve.
    connectTimedOut,   ///< No connection within the connect time-out.
    silence,           ///< No byte moved for the silence time-out.
    deadline,          ///< The overall deadline passed.
    redirected,        ///< The server answered with a redirect, which is never followed.
    responseTooLarge,  ///< The response passed its byte limit; reading stopped there.
    transport,         ///< Any other failure of the connection or the protocol.
  };

  /// `detail` is added to the sentence of a `transport` failure and ignored otherwise.
  explicit HttpError(Kind kind, const std::string& detail = {});
  /// A `redirected` failure that keeps the address the server named (made absolute by the HTTPS
  /// client, as sent by a loopback server), for a caller that follows redirects on rules of its own.
  static HttpError redirect(std::string location);
  Kind kind() const { return kind_; }
  /// The address a redirect named; empty for every other failure.
  const std::string& location() const { return location_; }

 private:
  Kind kind_;
  std::string location_;
};

}  // namespace tessaryn
