#include "tessaryn/foundation/https/http_client.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "support/loopback_http_server.hpp"

namespace tessaryn {
namespace {

using testing::LoopbackHttpServer;
using testing::ScriptedResponse;

Deadline soon() { return Deadline::after(30); }

HttpError::Kind kindOfFailure(const HttpRequest& request) {
  try {
    sendHttpRequest(request, soon());
  } catch (const HttpError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "the request did not fail";
  return HttpError::Kind::transport;
}

TEST(HttpClient, ThePublicRouteTakesOnlyHttps) {
  for (const char* url : {"http://127.0.0.1/", "ftp://example.invalid/", "not a url", "file:///etc/hostname"}) {
    EXPECT_EQ(kindOfFailure(HttpRequest::get(url, HttpRoute::publicHttps)), HttpError::Kind::invalidAddress) << url;
  }
}

TEST(HttpClient, APublicRequestIsEncryptedAndItsHandshakeHasTheConnectBound) {
  // The server waits for a plain request that never comes, so the handshake never ends.
  LoopbackHttpServer plain({ScriptedResponse::json("{}")});
  auto request = HttpRequest::get("https://127.0.0.1:" + std::to_string(plain.port()) + "/", HttpRoute::publicHttps);
  request.limits.connectSeconds = 0.5;
  EXPECT_EQ(kindOfFailure(request), HttpError::Kind::connectTimedOut);
  EXPECT_TRUE(plain.requests().empty());
}

TEST(HttpClient, APublicOnlyRequestConnectsToNoAddressOfThisComputer) {
  LoopbackHttpServer plain({ScriptedResponse::json("{}")});
  const std::string portAndPath = ":" + std::to_string(plain.port()) + "/";
  for (const char* host : {"127.0.0.1", "localhost", "2130706433", "127.1"}) {
    std::string url = "https://";
    url.append(host).append(portAndPath);
    auto request = HttpRequest::get(url, HttpRoute::publicHttps);
    request.publicAddressesOnly = true;
    request.limits.connectSeconds = 0.5;
    EXPECT_EQ(kindOfFailure(request), HttpError::Kind::notPublic) << host;
  }
  EXPECT_TRUE(plain.requests().empty());
}

// Reserved addresses, and IPv6 spellings that lead to a private network, are refused as written.
TEST(HttpClient, APublicOnlyRequestConnectsToNoReservedAddress) {
  for (const char* host : {"198.18.0.1", "192.0.2.1", "[2001:db8::1]", "[64:ff9b::a00:1]", "[2002:c0a8:101::1]",
                           "[::ffff:0:a00:1]", "[::a00:1]"}) {
    std::string url = "https://";
    url.append(host).append(":9/");
    auto request = HttpRequest::get(url, HttpRoute::publicHttps);
    request.publicAddressesOnly = true;
    request.limits.connectSeconds = 0.5;
    EXPECT_EQ(kindOfFailure(request), HttpError::Kind::notPublic) << host;
  }
}

// The proxy that the user set is reached wherever it stands; what it is asked for is still checked.
TEST(HttpClient, APublicOnlyRequestGoesThroughAProxyOfThePrivateNetwork) {
  LoopbackHttpServer proxy({ScriptedResponse::json("{}", 403)});
  ::setenv("https_proxy", proxy.url().c_str(), 1);
  auto request = HttpRequest::get("https://example.invalid/", HttpRoute::publicHttps);
  request.publicAddressesOnly = true;
  const HttpError::Kind throughProxy = kindOfFailure(request);
  auto local = HttpRequest::get("https://[::ffff:10.0.0.1]/", HttpRoute::publicHttps);
  local.publicAddressesOnly = true;
  const HttpError::Kind toPrivate = kindOfFailure(local);
  ::unsetenv("https_proxy");
  EXPECT_NE(throughProxy, HttpError::Kind::notPublic);
  ASSERT_EQ(proxy.requests().size(), 1U);
  EXPECT_EQ(toPrivate, HttpError::Kind::notPublic);
}

TEST(HttpClient, ALoopbackRequestTakesTheLoopbackTransport) {
  LoopbackHttpServer trap({ScriptedResponse::json(R"({"trap":true})", 418)});
  LoopbackHttpServer server({ScriptedResponse::json(R"({"models":[]})")});
  ::setenv("http_proxy", trap.url().c_str(), 1);
  const auto response = sendHttpRequest(HttpRequest::get(server.url("/api/tags")), soon());
  ::unsetenv("http_proxy");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, R"({"models":[]})");
  EXPECT_TRUE(trap.requests().empty());
  // HTTPS to this computer is not the loopback route's.
  const std::string secure = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
  EXPECT_EQ(kindOfFailure(HttpRequest::get(secure)), HttpError::Kind::invalidAddress);
}

}  // namespace
}  // namespace tessaryn
