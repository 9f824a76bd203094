#include "tessaryn/foundation/os/loopback_http_client.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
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
    sendLoopbackHttpRequest(request, deadline);
  } catch (const HttpError& error) {
    return error.kind();
  } catch (const std::exception& error) {
    ADD_FAILURE() << "not an HttpError: " << error.what();
    return HttpError::Kind::transport;
  }
  ADD_FAILURE() << "the request did not fail";
  return HttpError::Kind::transport;
}

TEST(LoopbackHttpClient, GetsAndPostsJson) {
  LoopbackHttpServer server(
      {ScriptedResponse::json(R"({"models":[]})"), ScriptedResponse::json(R"({"error":"x"})", 500)});

  const auto listed = sendLoopbackHttpRequest(HttpRequest::get(server.url("/api/tags")), soon());
  EXPECT_EQ(listed.status, 200);
  EXPECT_EQ(listed.body, R"({"models":[]})");
  EXPECT_EQ(listed.contentType, "application/json");

  const std::string body = R"({"model":"m","stream":false})";
  const auto failed = sendLoopbackHttpRequest(HttpRequest::postJson(server.url("/api/chat"), body), soon());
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

TEST(LoopbackHttpClient, ReportsARedirectWithoutFollowingIt) {
  LoopbackHttpServer server({ScriptedResponse::redirect("/elsewhere"), ScriptedResponse::json("{}")});
  EXPECT_EQ(kindOfFailure(HttpRequest::get(server.url("/")), soon()), HttpError::Kind::redirected);
  EXPECT_EQ(server.requests().size(), 1u);
  // A 3xx answer without a new location is an answer like any other.
  LoopbackHttpServer unchanged({ScriptedResponse::json("", 304)});
  EXPECT_EQ(sendLoopbackHttpRequest(HttpRequest::get(unchanged.url()), soon()).status, 304);
}

TEST(LoopbackHttpClient, StopsReadingPastTheResponseLimit) {
  LoopbackHttpServer server(
      {ScriptedResponse::json(std::string(1000, 'a')), ScriptedResponse::json(std::string(1001, 'a'))});
  auto request = HttpRequest::get(server.url());
  request.limits.responseLimit = 1000;
  EXPECT_EQ(sendLoopbackHttpRequest(request, soon()).body.size(), 1000u);
  EXPECT_EQ(kindOfFailure(request, soon()), HttpError::Kind::responseTooLarge);

  LoopbackHttpServer flood({ScriptedResponse::flood()});
  auto flooded = HttpRequest::get(flood.url());
  flooded.limits.responseLimit = std::size_t{1024} * 1024;
  EXPECT_EQ(kindOfFailure(flooded, soon()), HttpError::Kind::responseTooLarge);
}

TEST(LoopbackHttpClient, HandsALargeBodyOnPieceByPiece) {
  const std::string body(300'000, 'z');
  LoopbackHttpServer server(
      {ScriptedResponse::json(body), ScriptedResponse::json(body + "z"), ScriptedResponse::json(body)});
  std::string received;
  auto request = HttpRequest::get(server.url());
  request.limits.responseLimit = body.size();
  request.receiveBody = [&received](std::string_view piece) { received += piece; };
  const HttpResponse response = sendLoopbackHttpRequest(request, soon());
  EXPECT_EQ(response.status, 200);
  EXPECT_TRUE(response.body.empty());
  EXPECT_EQ(received, body);

  // The limit holds for what is handed on, and a failure of the receiver ends the transfer with it.
  EXPECT_EQ(kindOfFailure(request, soon()), HttpError::Kind::responseTooLarge);
  struct DiskFull {};
  request.receiveBody = [](std::string_view) { throw DiskFull{}; };
  EXPECT_THROW(sendLoopbackHttpRequest(request, soon()), DiskFull);
}

TEST(LoopbackHttpClient, TellsSilenceFromADrippingServerPastTheDeadline) {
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

TEST(LoopbackHttpClient, CancellationEndsTheWaitAtOnce) {
  LoopbackHttpServer server({ScriptedResponse::silence()});
  std::stop_source source;
  std::jthread canceller([&source] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    source.request_stop();
  });
  const auto started = monotonicSeconds();
  EXPECT_THROW(sendLoopbackHttpRequest(HttpRequest::get(server.url()), Deadline::never(), source.get_token()),
               Cancelled);
  EXPECT_LT(monotonicSeconds() - started, kHangBoundSeconds);
  EXPECT_THROW(sendLoopbackHttpRequest(HttpRequest::get(server.url()), soon(), source.get_token()), Cancelled);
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

TEST(LoopbackHttpClient, ItsConnectionIsNotInheritedByAChildProcess) {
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
  EXPECT_THROW(sendLoopbackHttpRequest(HttpRequest::get(server.url()), soon(), source.get_token()), Cancelled);
  inspector.join();
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(inheritable, std::vector<int>{});
}

TEST(LoopbackHttpClient, ReportsAServerThatIsNotThere) {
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

TEST(LoopbackHttpClient, ReportsAConnectionThatIsNeverAccepted) {
  FullListener listener;
  auto request = HttpRequest::get(listener.url());
  request.limits.connectSeconds = 0.3;
  EXPECT_EQ(kindOfFailure(request, soon()), HttpError::Kind::connectTimedOut);
}

TEST(LoopbackHttpClient, LoopbackRequestsGoNowhereElseAndUseNoProxy) {
  // Whatever this test gets wrong must still stay on this computer: 0.0.0.0 is not a loopback name,
  // yet a connection to it arrives here, and the proxy is a server here that must hear nothing.
  LoopbackHttpServer trap({ScriptedResponse::json(R"({"trap":true})", 418)});
  const std::string unspecified = "http://0.0.0.0:" + std::to_string(trap.port()) + "/";
  for (const std::string& url : {unspecified, std::string("http://example.invalid/")}) {
    EXPECT_EQ(kindOfFailure(HttpRequest::get(url), soon()), HttpError::Kind::notLoopback) << url;
  }
  // A host that starts as a loopback address and goes on as a name is no address this reader takes.
  for (const char* url : {"ftp://127.0.0.1/", "not a url", "file:///etc/hostname", "http://127.0.0.1.example/"}) {
    EXPECT_EQ(kindOfFailure(HttpRequest::get(url), soon()), HttpError::Kind::invalidAddress) << url;
  }
  EXPECT_EQ(kindOfFailure(HttpRequest::get("http://127.0.0.1/", HttpRoute::publicHttps), soon()),
            HttpError::Kind::invalidAddress);

  LoopbackHttpServer server({ScriptedResponse::json("{}")});
  ::setenv("http_proxy", trap.url().c_str(), 1);
  ::setenv("ALL_PROXY", trap.url().c_str(), 1);
  const auto response = sendLoopbackHttpRequest(HttpRequest::get(server.url()), soon());
  ::unsetenv("http_proxy");
  ::unsetenv("ALL_PROXY");
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(trap.requests().empty());
}

std::string chunked(const std::vector<std::string>& chunks, std::string_view trailer = "") {
  std::string text = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (const auto& chunk : chunks) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx", chunk.size());
    text.append(size).append("\r\n").append(chunk).append("\r\n");
  }
  return text.append("0\r\n").append(trailer).append("\r\n");
}

TEST(LoopbackHttpClient, ReadsEveryWayABodyCanBeFramed) {
  const struct {
    const char* name;
    std::string answer;
    std::string body;
  } cases[] = {
      {"chunked", chunked({"{\"models\"", ":[]", "}"}), R"({"models":[]})"},
      {"chunked with extensions and a trailer",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
       "3;name=value\r\nabc\r\n2\r\nde\r\n0\r\nChecksum: x\r\n\r\n",
       "abcde"},
      {"ended by the close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the end", "until the end"},
      {"HTTP/1.0", "HTTP/1.0 200 OK\r\n\r\nold", "old"},
      {"no body", "HTTP/1.1 204 No Content\r\n\r\n", ""},
  };
  for (const auto& each : cases) {
    LoopbackHttpServer server({ScriptedResponse::raw(each.answer)});
    const auto response = sendLoopbackHttpRequest(HttpRequest::get(server.url()), soon());
    EXPECT_EQ(response.body, each.body) << each.name;

    std::string received;
    auto request = HttpRequest::get(server.url());
    request.receiveBody = [&received](std::string_view piece) { received += piece; };
    EXPECT_TRUE(sendLoopbackHttpRequest(request, soon()).body.empty()) << each.name;
    EXPECT_EQ(received, each.body) << each.name;
  }
}

TEST(LoopbackHttpClient, HoldsTheLimitOverEveryFraming) {
  const std::string thousand(1000, 'a');
  auto request = [](const LoopbackHttpServer& server) {
    auto limited = HttpRequest::get(server.url());
    limited.limits.responseLimit = 1000;
    return limited;
  };
  LoopbackHttpServer exact({ScriptedResponse::raw(chunked({thousand.substr(0, 600), thousand.substr(600)}))});
  EXPECT_EQ(sendLoopbackHttpRequest(request(exact), soon()).body, thousand);

  for (const std::string& answer : {
           chunked({thousand, "a"}),
           chunked({std::string(400, 'a'), std::string(601, 'a')}),
           "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + thousand + "a",
           // A length past the limit fails at the head, before a byte of the body arrives.
           std::string("HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n"),
       }) {
    LoopbackHttpServer server({ScriptedResponse::raw(answer)});
    EXPECT_EQ(kindOfFailure(request(server), soon()), HttpError::Kind::responseTooLarge) << answer.substr(0, 60);
  }
}

TEST(LoopbackHttpClient, CallsACutOrBrokenAnswerAFailure) {
  for (const char* answer : {
           "",
           "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc",
           "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabc",
           "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n",
           "HTTP/1.1 200 OK\r\nContent-",
           "not an answer at all\r\n\r\n",
       }) {
    LoopbackHttpServer server({ScriptedResponse::raw(answer)});
    EXPECT_EQ(kindOfFailure(HttpRequest::get(server.url()), soon()), HttpError::Kind::transport) << answer;
  }
}

TEST(LoopbackHttpClient, EachByteOfADrippingAnswerRestartsTheSilence) {
  // Nine tenths of a second of dripping, never 0.3 s without a byte, the head included.
  LoopbackHttpServer server({ScriptedResponse::raw(chunked({"drip", "ping"}), 0.02)});
  auto request = HttpRequest::get(server.url());
  request.limits.silenceSeconds = 0.3;
  EXPECT_EQ(sendLoopbackHttpRequest(request, soon()).body, "dripping");
}

TEST(LoopbackHttpClient, ReportsEveryRedirectStatusAsSoonAsItsHeadArrives) {
  for (const int status : {301, 302, 303, 307, 308}) {
    // The body would take minutes: only a client that stops at the head is done in time.
    auto redirect = ScriptedResponse::drip(std::string(1000, 'x'), 1);
    redirect.status = status;
    redirect.headers = {{"Location", "http://127.0.0.1:1/"}};
    LoopbackHttpServer server({redirect});
    const auto request = HttpRequest::get(server.url());
    EXPECT_EQ(kindOfFailure(request, Deadline::after(3)), HttpError::Kind::redirected) << status;
    EXPECT_EQ(server.requests().size(), 1u);
  }
}

TEST(LoopbackHttpClient, SendsALargeBodyWholeWithNoHeaderOfItsOwn) {
  const std::string body(std::size_t{3} * 1024 * 1024, 'b');
  LoopbackHttpServer server({ScriptedResponse::json("{}")});
  const std::string url = "http://localhost:" + std::to_string(server.port()) + "/api/chat?x=1";
  EXPECT_EQ(sendLoopbackHttpRequest(HttpRequest::postJson(url, body), soon()).status, 200);
  EXPECT_EQ(sendLoopbackHttpRequest(HttpRequest::get(url), soon()).status, 200);

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].target, "/api/chat?x=1");
  EXPECT_EQ(requests[0].body.size(), body.size());
  EXPECT_EQ(requests[0].body, body);
  using Headers = std::map<std::string, std::string>;
  const std::string host = "localhost:" + std::to_string(server.port());
  EXPECT_EQ(
      requests[0].headers,
      (Headers{{"host", host}, {"content-type", "application/json"}, {"content-length", std::to_string(body.size())}}));
  EXPECT_EQ(requests[1].headers, (Headers{{"host", host}}));
}

TEST(LoopbackHttpClient, SkipsInterimAnswersBeforeTheFinalOne) {
  const std::string final = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
  const struct {
    const char* name;
    std::string answer;
    double dripIntervalSeconds;
  } cases[] = {
      {"continue, then early hints",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" + final, 0},
      {"three of processing",
       "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 102 Processing\r\n\r\n" + final, 0},
      {"a byte at a time", "HTTP/1.1 100 Continue\r\n\r\n" + final, 0.002},
  };
  for (const auto& each : cases) {
    LoopbackHttpServer server({ScriptedResponse::raw(each.answer, each.dripIntervalSeconds)});
    const auto response = sendLoopbackHttpRequest(HttpRequest::postJson(server.url("/api/chat"), "{}"), soon());
    EXPECT_EQ(response.status, 200) << each.name;
    EXPECT_EQ(response.body, "{}") << each.name;
    EXPECT_EQ(response.contentType, "application/json") << each.name;
  }
}

TEST(LoopbackHttpClient, EndlessInterimAnswersEndAtTheDeadline) {
  LoopbackHttpServer server({ScriptedResponse::repeat("HTTP/1.1 102 Processing\r\n\r\n", 0.001)});
  auto request = HttpRequest::get(server.url());
  request.limits.silenceSeconds = 5;
  const auto started = monotonicSeconds();
  EXPECT_EQ(kindOfFailure(request, Deadline::after(0.5)), HttpError::Kind::deadline);
  EXPECT_LT(monotonicSeconds() - started, kHangBoundSeconds);
}

TEST(LoopbackHttpClient, RefusesToSwitchProtocols) {
  LoopbackHttpServer server(
      {ScriptedResponse::raw("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n"
                             "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}")});
  EXPECT_EQ(kindOfFailure(HttpRequest::get(server.url()), soon()), HttpError::Kind::transport);
}

// However a trailer goes past what may wait unread, the failure is the one of an oversized answer.
TEST(LoopbackHttpClient, HoldsTheTrailerToTheLimitOfAHead) {
  const std::string longLine = "X-Long: " + std::string(70'000, 'a') + "\r\n";
  std::string manyLines;
  for (int line = 0; line < 100; ++line) manyLines += "X-Line: " + std::string(1000, 'a') + "\r\n";
  for (const std::string& trailer : {longLine, manyLines}) {
    LoopbackHttpServer server({ScriptedResponse::raw(chunked({"abc"}, trailer))});
    EXPECT_EQ(kindOfFailure(HttpRequest::get(server.url()), soon()), HttpError::Kind::responseTooLarge)
        << trailer.size();
  }
  // A chunk's size line that never ends is held to the same limit.
  LoopbackHttpServer endless(
      {ScriptedResponse::raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;" + std::string(200'000, 'e'))});
  EXPECT_EQ(kindOfFailure(HttpRequest::get(endless.url()), soon()), HttpError::Kind::responseTooLarge);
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
