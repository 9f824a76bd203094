#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tessaryn {

enum class HttpMethod : std::uint8_t { get, post };

/// Where a request may go, and how.
enum class HttpRoute : std::uint8_t {
  /// A server on this computer over plain HTTP: the host must be a loopback address and no proxy is
  /// ever used.
  loopback,
  /// A public host over HTTPS only, with the certificate and host name verified; the proxy
  /// settings of the environment apply.
  publicHttps,
};

/// The three time limits are separate so that each failure has its own kind: a server that never
/// accepts, one that falls silent, and one that drips bytes forever.
struct HttpLimits {
  double connectSeconds = 10;  ///< Until the connection (and for HTTPS the handshake) stands.
  /// The longest time without a byte moving either way, counted from the start of the request;
  /// a server that thinks before its whole answer needs a silence as long as its thinking.
  double silenceSeconds = 30;
  std::size_t responseLimit = std::size_t{4} * 1024 * 1024;  ///< The most body bytes read; one more fails.
};

struct HttpRequest {
  HttpMethod method = HttpMethod::get;
  std::string url;
  std::string body;  ///< Sent with a POST.
  std::string contentType = "application/json";
  HttpRoute route = HttpRoute::loopback;
  HttpLimits limits;
  /// On the public route, refuses to connect to an address of this computer or of a private
  /// network, whatever name or form of address led there (a redirect's target, say).
  bool publicAddressesOnly = false;
  /// When set, the body goes to this function piece by piece as it arrives, and the response's body
  /// stays empty: a large download is never held in memory. `responseLimit` still bounds it. What
  /// the function throws stops the transfer and reaches the caller.
  std::function<void(std::string_view piece)> receiveBody;

  static HttpRequest get(std::string url, HttpRoute route = HttpRoute::loopback);
  static HttpRequest postJson(std::string url, std::string body, HttpRoute route = HttpRoute::loopback);
};

/// A response of any status. Only a redirect is turned into a failure.
struct HttpResponse {
  long status = 0;
  std::string body;
  std::string contentType;  ///< Empty when the server sent none.
};

}  // namespace tessaryn
