#pragma once

#include <stop_token>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/os/http_error.hpp"
#include "tessaryn/foundation/os/http_request.hpp"

namespace tessaryn {

/// Sends one request by its route and reads the whole response: a loopback request as
/// `sendLoopbackHttpRequest` sends it, a public one over HTTPS through the system's TLS stack.
///
/// Nothing is kept between requests: no cookies, no credentials, no cache. A redirect (a 3xx
/// answer that names a new location) is never followed and fails as `redirected`. Only the
/// request's own headers are sent beyond what HTTP requires: the content type with a POST.
///
/// Throws HttpError, or Cancelled once `stop` is requested; a stop ends the wait at once.
HttpResponse sendHttpRequest(const HttpRequest& request, const Deadline& deadline, const std::stop_token& stop = {});

}  // namespace tessaryn
