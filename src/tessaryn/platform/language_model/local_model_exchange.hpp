#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tessaryn {

/// The limits of one exchange with a model server on this computer. They are separate because a
/// model may think for minutes before its first byte, while a server that never accepts is gone:
/// connecting has its own short bound, the answer a silence and an overall bound of its own.
struct LocalModelExchangeLimits {
  double connectSeconds = 60;
  double silenceSeconds = 600;  ///< The longest time without a byte moving, from the start of the request.
  double totalSeconds = 900;
  std::size_t replyLimit = std::size_t{4} * 1024 * 1024;  ///< The most body bytes read; one more fails.
};

/// An answer of any HTTP status; a caller decides what the status means.
struct LocalModelReply {
  long status = 0;
  std::string body;
};

/// The address of `path` on the server whose base address is `endpoint`: the endpoint's path is
/// replaced by `path`, everything else is kept as written. Nothing when the endpoint is no URL or
/// the result is none. The endpoint is not checked here; the exchanges below refuse any host that
/// is not this computer.
std::optional<std::string> localModelServerURL(std::string_view endpoint, std::string_view path);

/// Reads `url` with a GET.
///
/// The request goes to a loopback host only, through no proxy, and a redirect is never followed:
/// what is sent to a model is captured text that must not leave the machine. Reading stops once
/// the body passes `limits.replyLimit`. Nothing is kept between exchanges.
///
/// Throws HttpError (each limit and a redirect have their own kind), or Cancelled once `stop` is
/// requested, which ends the wait at once.
LocalModelReply getFromLocalModelServer(const std::string& url, const LocalModelExchangeLimits& limits,
                                        const std::stop_token& stop = {});

/// Posts `body` as "application/json" to `url`, under the same rules as a GET. No other header is
/// set.
LocalModelReply postToLocalModelServer(const std::string& url, std::string body, const LocalModelExchangeLimits& limits,
                                       const std::stop_token& stop = {});

}  // namespace tessaryn
