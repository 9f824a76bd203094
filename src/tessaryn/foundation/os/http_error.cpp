#include "tessaryn/foundation/os/http_error.hpp"

namespace tessaryn {
namespace {

std::string sentenceOf(HttpError::Kind kind, const std::string& detail) {
  switch (kind) {
    case HttpError::Kind::invalidAddress:
      return "The address cannot be used for this request.";
    case HttpError::Kind::notLoopback:
      return "Only an address on this computer may be used for this request.";
    case HttpError::Kind::notPublic:
      return "Only a public internet address may be used for this request.";
    case HttpError::Kind::couldNotConnect:
      return "The server could not be reached.";
    case HttpError::Kind::connectTimedOut:
      return "The server did not accept the connection in time.";
    case HttpError::Kind::silence:
      return "The server stopped sending data.";
    case HttpError::Kind::deadline:
      return "The server did not answer in time.";
    case HttpError::Kind::redirected:
      return "The server answered with a redirect, which is not followed.";
    case HttpError::Kind::responseTooLarge:
      return "The server's response exceeds its limit.";
    case HttpError::Kind::transport:
      return detail.empty() ? "The request failed." : "The request failed: " + detail;
  }
  return "The request failed.";
}

}  // namespace

HttpError::HttpError(Kind kind, const std::string& detail)
    : std::runtime_error(sentenceOf(kind, detail)), kind_(kind) {}

HttpError HttpError::redirect(std::string location) {
  HttpError error(Kind::redirected);
  error.location_ = std::move(location);
  return error;
}

}  // namespace tessaryn
