#include "tessaryn/foundation/https/http_client.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "loopback_names.hpp"
#include "support/loopback_http_server.hpp"
#include "tessaryn/foundation/os/file_descriptor.hpp"

namespace tessaryn {
namespace {

using testing::loopbackDomain;
using testing::LoopbackHttpServer;
using testing::ScriptedResponse;

constexpr const char* kProxyVariables[] = {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                           "no_proxy",    "NO_PROXY",    "http_proxy"};

// Exactly the given proxy variables of this process for the life of the object, and the earlier
// ones again after it.
class ProxyVariables {
 public:
  explicit ProxyVariables(const std::map<std::string, std::string>& variables) {
    for (const char* name : kProxyVariables) {
      if (const char* value = ::getenv(name)) earlier_.emplace(name, value);
      ::unsetenv(name);
    }
    for (const auto& [name, value] : variables) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ~ProxyVariables() {
    for (const char* name : kProxyVariables) ::unsetenv(name);
    for (const auto& [name, value] : earlier_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ProxyVariables(const ProxyVariables&) = delete;
  ProxyVariables& operator=(const ProxyVariables&) = delete;

 private:
  std::map<std::string, std::string> earlier_;
};

// A socket that listens on 127.0.0.1 and never accepts: a connection made to it waits in its queue,
// with whatever the client sent.
class Trap {
 public:
  Trap() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (::bind(socket_.get(), generic, length) != 0 || ::listen(socket_.get(), 8) != 0 ||
        ::getsockname(socket_.get(), generic, &length) != 0) {
      throw std::runtime_error("no loopback listener");
    }
    port_ = ntohs(address.sin_port);
  }

  int port() const { return port_; }
  /// "https://<name>.loopback.test:<port>/": a public name that leads here.
  std::string url(const std::string& name) const {
    return "https://" + name + "." + std::string(loopbackDomain) + ":" + std::to_string(port_) + "/";
  }
  /// Whether any connection reached it.
  bool wasReached() const {
    const FileDescriptor connection(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    return connection.isValid();
  }

 private:
  FileDescriptor socket_;
  int port_ = 0;
};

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

HttpRequest publicOnly(const std::string& url) {
  auto request = HttpRequest::get(url, HttpRoute::publicHttps);
  request.publicAddressesOnly = true;
  request.limits.connectSeconds = 0.5;
  return request;
}

// The proxy that the user set is reached wherever it stands, by every variable that names one;
// what it is asked for is still checked, by name, however it is written.
TEST(HttpClient, APublicOnlyRequestGoesThroughTheProxyThatTheUserSet) {
  const Trap trap;
  for (const char* variable : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    LoopbackHttpServer proxy({ScriptedResponse::json("{}", 403)});
    const ProxyVariables set({{variable, proxy.url()}, {"no_proxy", "elsewhere.example"}});
    EXPECT_NE(kindOfFailure(publicOnly(trap.url("mirror"))), HttpError::Kind::notPublic) << variable;
    for (const char* local : {"https://[::ffff:10.0.0.1]/", "https://localhost./", "https://127.0.0.1./"})
      EXPECT_EQ(kindOfFailure(publicOnly(local)), HttpError::Kind::notPublic) << variable << " " << local;
    const auto asked = proxy.requests();
    ASSERT_EQ(asked.size(), 1U) << variable;
    EXPECT_EQ(asked[0].method, "CONNECT") << variable;
    EXPECT_EQ(asked[0].target, "mirror.loopback.test:" + std::to_string(trap.port())) << variable;
  }
  EXPECT_FALSE(trap.wasReached());
}

// A host that no_proxy excuses from the proxy is reached straight, and every address of such a
// connection is checked like that of any other: a public name that leads to this computer is
// refused before anything is sent.
TEST(HttpClient, APublicOnlyRequestExcusedFromTheProxyConnectsToNoAddressOfThisComputer) {
  const Trap trap;
  LoopbackHttpServer proxy({ScriptedResponse::json("{}", 403)});
  const std::vector<std::map<std::string, std::string>> settings{
      {{"https_proxy", proxy.url()}, {"no_proxy", "mirror.loopback.test"}},
      {{"https_proxy", proxy.url()}, {"NO_PROXY", "*"}},
      {{"all_proxy", proxy.url()}, {"no_proxy", ".test"}},
      {{"HTTPS_PROXY", proxy.url()}, {"no_proxy", "LOOPBACK.test."}},
      {{"ALL_PROXY", proxy.url()}, {"no_proxy", "example.com, loopback.test"}},
  };
  for (const auto& variables : settings) {
    const ProxyVariables set(variables);
    std::string described;
    for (const auto& [name, value] : variables) described.append(name).append("=").append(value).append(" ");
    EXPECT_EQ(kindOfFailure(publicOnly(trap.url("mirror"))), HttpError::Kind::notPublic) << described;
  }
  EXPECT_FALSE(trap.wasReached());
  EXPECT_TRUE(proxy.requests().empty());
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
