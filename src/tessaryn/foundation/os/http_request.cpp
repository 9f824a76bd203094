#include "tessaryn/foundation/os/http_request.hpp"

#include <utility>

namespace tessaryn {

HttpRequest HttpRequest::get(std::string url, HttpRoute route) {
  HttpRequest request;
  request.url = std::move(url);
  request.route = route;
  return request;
}

HttpRequest HttpRequest::postJson(std::string url, std::string body, HttpRoute route) {
  HttpRequest request;
  request.method = HttpMethod::post;
  request.url = std::move(url);
  request.body = std::move(body);
  request.route = route;
  return request;
}

}  // namespace tessaryn
