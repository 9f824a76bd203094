#include "tessaryn/foundation/os/http_client.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback_http_server.hpp"
#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/os/http_loopback.hpp"

namespace tessaryn {
namespace {

using testing::LoopbackHttpServer;
using testing::ScriptedResponse;

constexpr double kHangBoundSeconds = 20;

Deadline soon() { return Deadline::after(30); }

HttpError::Kind kindOfFailure(const HttpRequest& request, const Deadline& deadline) {
  try {
    sendHttpRequest(request, deadline);
  } catch (const HttpError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "the request did not fail";
  return HttpError::Kind::transport;
}

TEST(HttpClient, GetsAndPostsJson) {
  LoopbackHttpServer server(
      {ScriptedResponse::json(R"({"models":[]})"), ScriptedResponse::json(R"({"error":"x"})", 500)});

  const auto listed = sendHttpRequest(HttpRequest::get(server.url("/api/tags")), soon());
  EXPECT_EQ(listed.status, 200);
  EXPECT_EQ(listed.body, R"({"models":[]})");
  EXPECT_EQ(listed.contentType, "application/json");

  const std::string body = R"({"model":"m","stream":false})";
  const auto failed = sendHttpRequest(HttpRequest::postJson(server.url("/api/chat"), body), soon());
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.body, R"({"error":"x"})");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/api/tags");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].target, "/api/chat");
  EXPECT_EQ(requests[1].headers.at("content-type"), "application/json");
  EXPECT_FALSE(requests[1].headers.contains("expect"));
  EXPECT_EQ(requests[1].body, body);
}

TEST(HttpClient, ReportsARedirectWithoutFollowingIt) {
  LoopbackHttpServer server({ScriptedResponse::redirect("/elsewhere"), ScriptedResponse::json("{}")});
  EXPECT_EQ(kindOfFailure(HttpRequest::get(server.url("/")), soon()), HttpError::Kind::redirected);
  EXPECT_EQ(server.requests().size(), 1u);
  // A 3xx answer without a new location is an answer like any other.
  LoopbackHttpServer unchanged({ScriptedResponse::json("", 304)});
  EXPECT_EQ(sendHttpRequest(HttpRequest::get(unchanged.url()), soon()).status, 304);
}

TEST(HttpClient, StopsReadingPastTheResponseLimit) {
  LoopbackHttpServer server(
      {ScriptedResponse::json(std::string(1000, 'a')), ScriptedResponse::json(std::string(1001, 'a'))});
  auto request = HttpRequest::get(server.url());
  request.limits.responseLimit = 1000;
  EXPECT_EQ(sendHttpRequest(request, soon()).body.size(), 1000u);
  EXPECT_EQ(kindOfFailure(request, soon()), HttpError::Kind::responseTooLarge);

  LoopbackHttpServer flood({ScriptedResponse::flood()});
  auto flooded = HttpRequest::get(flood.url());
  flooded.limits.responseLimit = std::size_t{1024} * 1024;
  EXPECT_EQ(kindOfFailure(flooded, soon()), HttpError::Kind::responseTooLarge);
}

TEST(HttpClient, HandsALargeBodyOnPieceByPiece) {
  const std::string body(300'000, 'z');
  LoopbackHttpServer server(
      {ScriptedResponse::json(body), ScriptedResponse::json(body + "z"), ScriptedResponse::json(body)});
  std::string received;
  auto request = HttpRequest::get(server.url());
  request.limits.responseLimit = body.size();
  request.receiveBody = [&received](std::string_view piece) { received += piece; };
  const HttpResponse response = sendHttpRequest(request, soon());
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(response.body.empty());
  EXPECT_EQ(received, body);

  // The limit holds for what is handed on, and a failure of the receiver ends the transfer with it.
  EXPECT_EQ(kindOfFailure(request, soon()), HttpError::Kind::responseTooLarge);
  struct DiskFull {};
  request.receiveBody = [](std::string_view) { throw DiskFull{}; };
  EXPECT_THROW(sendHttpRequest(request, soon()), DiskFull);
}

TEST(HttpClient, TellsSilenceFromADrippingServerPastTheDeadline) {
  LoopbackHttpServer silent({ScriptedResponse::silence()});
  auto quiet = HttpRequest::get(silent.url());
  quiet.limits.silenceSeconds = 0.3;
  const auto started = monotonicSeconds();
  EXPECT_EQ(kindOfFailure(quiet, soon()), HttpError::Kind::silence);

  LoopbackHttpServer dripping({ScriptedResponse::drip(std::string(10000, 'd'), 0.05)});
  auto slow = HttpRequest::get(dripping.url());
  slow.limits.silenceSeconds = 5;
  EXPECT_EQ(kindOfFailure(slow, Deadline::after(0.5)), HttpError::Kind::deadline);
  EXPECT_LT(monotonicSeconds() - started, kHangBoundSeconds);
}

TEST(HttpClient, CancellationEndsTheWaitAtOnce) {
  LoopbackHttpServer server({ScriptedResponse::silence()});
  std::stop_source source;
  std::jthread canceller([&source] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    source.request_stop();
  });
  const auto started = monotonicSeconds();
  EXPECT_THROW(sendHttpRequest(HttpRequest::get(server.url()), Deadline::never(), source.get_token()), Cancelled);
  EXPECT_LT(monotonicSeconds() - started, kHangBoundSeconds);
  EXPECT_THROW(sendHttpRequest(HttpRequest::get(server.url()), soon(), source.get_token()), Cancelled);
}

// The network sockets of this process that a child started by exec would inherit.
std::vector<int> inheritableNetworkSockets() {
  std::vector<int> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int descriptor = std::stoi(entry.path().filename().string());
    int domain = 0;
    socklen_t length = sizeof domain;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0) continue;
    if (domain != AF_INET && domain != AF_INET6) continue;
    if ((::fcntl(descriptor, F_GETFD) & FD_CLOEXEC) == 0) found.push_back(descriptor);
  }
  return found;
}

TEST(HttpClient, ItsConnectionIsNotInheritedByAChildProcess) {
  LoopbackHttpServer server({ScriptedResponse::silence()});
  std::stop_source source;
  std::vector<int> inheritable;
  std::jthread inspector([&] {
    // Once the server holds the request, the connection is open on this side too.
    const Deadline bound = Deadline::after(kHangBoundSeconds);
    while (server.requests().empty() && !bound.hasPassed()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    inheritable = inheritableNetworkSockets();
    source.request_stop();
  });
  EXPECT_THROW(sendHttpRequest(HttpRequest::get(server.url()), soon(), source.get_token()), Cancelled);
  inspector.join();
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(inheritable, std::vector<int>{});
}

TEST(HttpClient, ReportsAServerThatIsNotThere) {
  std::string url;
  {
    LoopbackHttpServer closed;
    url = closed.url();
  }
  EXPECT_EQ(kindOfFailure(HttpRequest::get(url), soon()), HttpError::Kind::couldNotConnect);
}

// A loopback port whose queue of connections is full, so that a new connection is never accepted.
class FullListener {
 public:
  FullListener() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 0), 0);
    EXPECT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port_ = ntohs(address.sin_port);
    for (int& filler : fillers_) {
      filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      // Non-blocking: the connection completes in the queue or stays pending; either fills it.
      const int started = ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
      static_cast<void>(started);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ~FullListener() {
    for (int filler : fillers_) ::close(filler);
    ::close(listener_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int listener_;
  int fillers_[3] = {-1, -1, -1};
  std::uint16_t port_ = 0;
};

TEST(HttpClient, ReportsAConnectionThatIsNeverAccepted) {
  FullListener listener;
  auto request = HttpRequest::get(listener.url());
  request.limits.connectSeconds = 0.3;
  EXPECT_EQ(kindOfFailure(request, soon()), HttpError::Kind::connectTimedOut);
}

TEST(HttpClient, LoopbackRequestsGoNowhereElseAndUseNoProxy) {
  // Whatever this test gets wrong must still stay on this computer: 0.0.0.0 is not a loopback name,
  // yet a connection to it arrives here, and the proxy is a server here that must hear nothing.
  LoopbackHttpServer trap({ScriptedResponse::json(R"({"trap":true})", 418)});
  const std::string unspecified = "http://0.0.0.0:" + std::to_string(trap.port()) + "/";
  for (const std::string& url :
       {unspecified, std::string("http://example.invalid/"), std::string("http://127.0.0.1.example/")}) {
    EXPECT_EQ(kindOfFailure(HttpRequest::get(url), soon()), HttpError::Kind::notLoopback) << url;
  }
  for (const char* url : {"ftp://127.0.0.1/", "not a url", "file:///etc/hostname"}) {
    EXPECT_EQ(kindOfFailure(HttpRequest::get(url), soon()), HttpError::Kind::invalidAddress) << url;
  }
  EXPECT_EQ(kindOfFailure(HttpRequest::get("http://127.0.0.1/", HttpRoute::publicHttps), soon()),
            HttpError::Kind::invalidAddress);

  LoopbackHttpServer server({ScriptedResponse::json("{}")});
  ::setenv("http_proxy", trap.url().c_str(), 1);
  ::setenv("ALL_PROXY", trap.url().c_str(), 1);
  const auto response = sendHttpRequest(HttpRequest::get(server.url()), soon());
  ::unsetenv("http_proxy");
  ::unsetenv("ALL_PROXY");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(trap.requests().empty());
}

TEST(LoopbackHost, AcceptsOnlyNamesOfThisComputer) {
  for (const char* host : {"localhost", "LocalHost", "127.0.0.1", "127.255.0.9", "::1", "[::1]", "0:0:0:0:0:0:0:1"}) {
    EXPECT_TRUE(isLoopbackHost(host)) << host;
  }
  for (const char* host : {"", "128.0.0.1", "127.1", "0177.0.0.1", "localhost.", "localhost.example", "::2", "[::1",
                           "10.0.0.1", "::ffff:10.0.0.1", "0.0.0.0"}) {
    EXPECT_FALSE(isLoopbackHost(host)) << host;
  }
}

}  // namespace
}  // namespace tessaryn
