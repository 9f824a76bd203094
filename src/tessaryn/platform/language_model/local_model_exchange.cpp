#include "tessaryn/platform/language_model/local_model_exchange.hpp"

#include <utility>

#include "tessaryn/foundation/core/deadline.hpp"
#include "tessaryn/foundation/os/loopback_http_client.hpp"
#include "tessaryn/foundation/text/url.hpp"

namespace tessaryn {
namespace {

HttpLimits httpLimitsOf(const LocalModelExchangeLimits& limits) {
  HttpLimits http;
  http.connectSeconds = limits.connectSeconds;
  http.silenceSeconds = limits.silenceSeconds;
  http.responseLimit = limits.replyLimit;
  return http;
}

LocalModelReply exchange(HttpRequest request, const LocalModelExchangeLimits& limits, const std::stop_token& stop) {
  // The loopback transport is what refuses other hosts, proxies and every scheme but HTTP.
  request.limits = httpLimitsOf(limits);
  HttpResponse response = sendLoopbackHttpRequest(request, Deadline::after(limits.totalSeconds), stop);
  return LocalModelReply{response.status, std::move(response.body)};
}

}  // namespace

std::optional<std::string> localModelServerURL(std::string_view endpoint, std::string_view path) {
  auto url = Url::parse(endpoint);
  if (!url) return std::nullopt;
  url->setPath(path);
  return url->text();
}

LocalModelReply getFromLocalModelServer(const std::string& url, const LocalModelExchangeLimits& limits,
                                        const std::stop_token& stop) {
  return exchange(HttpRequest::get(url), limits, stop);
}

LocalModelReply postToLocalModelServer(const std::string& url, std::string body, const LocalModelExchangeLimits& limits,
                                       const std::stop_token& stop) {
  return exchange(HttpRequest::postJson(url, std::move(body)), limits, stop);
}

}  // namespace tessaryn
