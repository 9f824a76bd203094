#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tessaryn::testing {

/// One answer of a `LoopbackHttpServer`, and the way it is delivered.
struct ScriptedResponse {
  enum class Delivery {
    whole,    ///< Status, headers and body at once, with a Content-Length.
    drip,     ///< Status and headers, then the body one byte per `dripIntervalSeconds`.
    silence,  ///< The request is read and nothing is ever answered.
    flood,    ///< Status and headers without a length, then bytes without end.
    raw,      ///< `body` is the whole answer, status line and headers included, sent as it stands.
    repeat,   ///< `body` sent as it stands, again and again without end.
  };

  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  Delivery delivery = Delivery::whole;
  double dripIntervalSeconds = 0.1;

  static ScriptedResponse json(std::string body, int status = 200);
  static ScriptedResponse redirect(std::string location, int status = 302);
  static ScriptedResponse drip(std::string body, double intervalSeconds);
  static ScriptedResponse silence();
  static ScriptedResponse flood();
  /// `bytes` as the whole answer, at once or, with an interval, one byte at a time.
  static ScriptedResponse raw(std::string bytes, double dripIntervalSeconds = 0);
  /// `bytes` over and over, one copy per `intervalSeconds`, until the client goes.
  static ScriptedResponse repeat(std::string bytes, double intervalSeconds);
};

/// A request as the server read it. Header names are in lower case.
struct RecordedRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;
  std::string body;
};

/// A small HTTP/1.1 server on 127.0.0.1 at a free port, in a thread of the test process. It answers
/// one connection at a time with the scripted responses in order, repeating the last one when the
/// script runs out (a 404 when there is none), and closes every connection after its answer.
/// Destroying it ends any answer in progress at once.
class LoopbackHttpServer {
 public:
  LoopbackHttpServer();
  explicit LoopbackHttpServer(std::vector<ScriptedResponse> script);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  void enqueue(ScriptedResponse response);
  std::uint16_t port() const { return port_; }
  /// "http://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path = "/") const;
  /// The requests read so far, in order.
  std::vector<RecordedRequest> requests() const;

 private:
  void serve();
  void answer(int connection);
  ScriptedResponse nextResponse();

  int listener_ = -1;
  int stopRead_ = -1;
  int stopWrite_ = -1;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::deque<ScriptedResponse> script_;
  std::vector<RecordedRequest> requests_;
  std::thread thread_;
};

}  // namespace tessaryn::testing
