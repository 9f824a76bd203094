#include "tessaryn/platform/language_model/local_model_exchange.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "support/loopback_http_server.hpp"
#include "tessaryn/foundation/os/http_error.hpp"

namespace tessaryn {
namespace {

using testing::LoopbackHttpServer;
using testing::ScriptedResponse;

HttpError::Kind kindOfFailure(const std::string& url, const LocalModelExchangeLimits& limits) {
  try {
    postToLocalModelServer(url, "{}", limits);
  } catch (const HttpError& error) {
    return error.kind();
  }
  ADD_FAILURE() << "the exchange did not fail";
  return HttpError::Kind::transport;
}

TEST(LocalModelExchange, ReplacesThePathOfTheEndpoint) {
  struct Case {
    const char* endpoint;
    std::optional<std::string> url;
  };
  const Case cases[] = {
      {"http://127.0.0.1:11434", "http://127.0.0.1:11434/api/chat"},
      {"http://localhost:11434/", "http://localhost:11434/api/chat"},
      {"http://[::1]:8080/", "http://[::1]:8080/api/chat"},
      {"http://127.0.0.1", "http://127.0.0.1/api/chat"},
      {"not a url at all\x01", std::nullopt},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(localModelServerURL(test.endpoint, "/api/chat"), test.url) << test.endpoint;
  }
}

TEST(LocalModelExchange, PostsJsonAndGetsWithNothingElse) {
  LoopbackHttpServer server({ScriptedResponse::json(R"({"models":[]})", 404), ScriptedResponse::json("{}")});
  const auto listed = getFromLocalModelServer(server.url("/api/tags"), {});
  EXPECT_EQ(listed.status, 404);
  EXPECT_EQ(listed.body, R"({"models":[]})");
  EXPECT_EQ(postToLocalModelServer(server.url("/api/chat"), R"({"model":"m"})", {}).body, "{}");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].target, "/api/chat");
  EXPECT_EQ(requests[1].headers.at("content-type"), "application/json");
  EXPECT_EQ(requests[1].body, R"({"model":"m"})");
  EXPECT_FALSE(requests[1].headers.contains("authorization"));
  EXPECT_FALSE(requests[1].headers.contains("cookie"));
}

TEST(LocalModelExchange, StaysOnThisComputer) {
  LoopbackHttpServer proxy({ScriptedResponse::json(R"({"proxy":true})")});
  LoopbackHttpServer server({ScriptedResponse::redirect(proxy.url("/api/chat")), ScriptedResponse::json("{}")});
  ::setenv("http_proxy", proxy.url().c_str(), 1);
  ::setenv("HTTP_PROXY", proxy.url().c_str(), 1);
  ::setenv("no_proxy", "", 1);
  EXPECT_EQ(kindOfFailure(server.url("/api/chat"), {}), HttpError::Kind::redirected);
  EXPECT_EQ(postToLocalModelServer(server.url("/api/chat"), "{}", {}).body, "{}");
  EXPECT_EQ(kindOfFailure("http://192.0.2.1:11434/api/chat", {}), HttpError::Kind::notLoopback);
  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");
  ::unsetenv("no_proxy");
  EXPECT_EQ(proxy.requests().size(), 0u);
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(LocalModelExchange, StopsReadingPastTheReplyLimit) {
  LoopbackHttpServer exact({ScriptedResponse::json(std::string(1000, 'a'))});
  LoopbackHttpServer flood({ScriptedResponse::flood()});
  LocalModelExchangeLimits limits;
  limits.replyLimit = 1000;
  EXPECT_EQ(postToLocalModelServer(exact.url(), "{}", limits).body.size(), 1000u);
  EXPECT_EQ(kindOfFailure(flood.url(), limits), HttpError::Kind::responseTooLarge);
}

TEST(LocalModelExchange, TakesTheFinalReplyAfterInterimOnes) {
  LoopbackHttpServer server(
      {ScriptedResponse::raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\n\r\n"
                             "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}")});
  const auto reply = postToLocalModelServer(server.url("/api/chat"), "{}", {});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "{}");

  // Interim answers without end are a server that never answers.
  LoopbackHttpServer busy({ScriptedResponse::repeat("HTTP/1.1 102 Processing\r\n\r\n", 0.01)});
  LocalModelExchangeLimits limits;
  limits.totalSeconds = 0.5;
  EXPECT_EQ(kindOfFailure(busy.url("/api/chat"), limits), HttpError::Kind::deadline);
}

// A slow model is not a server that cannot be reached: the connect bound must not cut its answer.
TEST(LocalModelExchange, BoundsConnectingApartFromTheAnswer) {
  LoopbackHttpServer slow({ScriptedResponse::drip(std::string(12, 'a'), 0.05)});
  LocalModelExchangeLimits limits;
  limits.connectSeconds = 0.05;
  limits.silenceSeconds = 5;
  limits.totalSeconds = 20;
  EXPECT_EQ(postToLocalModelServer(slow.url(), "{}", limits).body, std::string(12, 'a'));

  LoopbackHttpServer silent({ScriptedResponse::silence()});
  limits.silenceSeconds = 0.3;
  EXPECT_EQ(kindOfFailure(silent.url(), limits), HttpError::Kind::silence);

  LoopbackHttpServer dripping({ScriptedResponse::drip(std::string(10000, 'd'), 0.05)});
  limits.silenceSeconds = 5;
  limits.totalSeconds = 0.5;
  EXPECT_EQ(kindOfFailure(dripping.url(), limits), HttpError::Kind::deadline);
}

}  // namespace
}  // namespace tessaryn
