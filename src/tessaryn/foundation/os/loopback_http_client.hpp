#pragma once

#include <stop_token>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/os/http_error.hpp"
#include "tessaryn/foundation/os/http_request.hpp"

namespace tessaryn {

/// Sends one request to a server on this computer and reads the whole response.
///
/// The request must take the loopback route: plain HTTP to a host that `isLoopbackHost` accepts,
/// which is connected to directly ("localhost" is 127.0.0.1 and then ::1, never what a resolver
/// says). No proxy is used, and nothing is kept between requests: no cookies, no credentials, no
/// cache. A redirect (a 3xx answer that names a new location) is never followed and fails as
/// `redirected` as soon as its head arrives. Interim answers (1xx) that come before the final one
/// are skipped, within the same deadline; a switch of protocol (101) fails as `transport`. A head,
/// and every part of the answer but the body (a chunk's size line, the trailer), is held to 64 KiB,
/// the body to `responseLimit`; past either the request fails as `responseTooLarge`. Only the host,
/// and with a POST the content type and length, are sent as headers. The connection is never
/// inherited by a child process.
///
/// Throws HttpError, or Cancelled once `stop` is requested; a stop ends the wait at once.
HttpResponse sendLoopbackHttpRequest(const HttpRequest& request, const Deadline& deadline,
                                     const std::stop_token& stop = {});

}  // namespace tessaryn
