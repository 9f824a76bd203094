#include "tessaryn/foundation/os/loopback_http_client.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

// Without Asio's older interface, a call that reports through the error code it is handed returns
// nothing, so that what it reports is read in one place.
#define BOOST_ASIO_NO_DEPRECATED

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/write.hpp>

#include "tessaryn/foundation/core/cancelled.hpp"
#include "tessaryn/foundation/os/http_loopback.hpp"
#include "tessaryn/foundation/text/case_mapping.hpp"
#include "tessaryn/foundation/text/url.hpp"

namespace tessaryn {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;
using Tcp = asio::ip::tcp;

constexpr std::size_t readBytes = std::size_t{64} * 1024;
// The status line and headers of any answer a server on this computer gives fit many times over.
// Every other part but the body (a chunk's size line, the trailer) is held to it as well, which the
// parser would otherwise gather without end.
constexpr std::uint32_t headLimitBytes = 64 * 1024;
constexpr unsigned switchingProtocols = 101;
constexpr std::uint16_t httpPort = 80;

// Where a request goes: the addresses to try in turn, the port, and what the request line and the
// Host header name.
struct Destination {
  std::vector<asio::ip::address> addresses;
  std::uint16_t port = httpPort;
  std::string host;
  std::string target;
};

// The host has passed `isLoopbackHost`, so it is an address literal or "localhost", which is this
// computer by definition and never asked of a resolver.
std::vector<asio::ip::address> addressesOf(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  error_code notLiteral;
  const auto literal = asio::ip::make_address(host, notLiteral);
  if (!notLiteral) return {literal};
  return {asio::ip::address_v4::loopback(), asio::ip::address_v6::loopback()};
}

std::string targetOf(const Url& url) {
  std::string target = url.encodedPath().empty() ? "/" : url.encodedPath();
  if (const auto& query = url.encodedQuery()) target += "?" + *query;
  return target;
}

Destination destinationOf(const HttpRequest& request) {
  if (request.route != HttpRoute::loopback) throw HttpError(HttpError::Kind::invalidAddress);
  const auto url = Url::parse(request.url);
  if (!url) throw HttpError(HttpError::Kind::invalidAddress);
  const auto scheme = url->scheme();
  if (!scheme || lowercased(*scheme) != "http") throw HttpError(HttpError::Kind::invalidAddress);
  const auto host = url->host();
  if (!host || host->empty()) throw HttpError(HttpError::Kind::invalidAddress);
  if (!isLoopbackHost(*host)) throw HttpError(HttpError::Kind::notLoopback);
  Destination destination;
  destination.addresses = addressesOf(*host);
  const auto port = url->port();
  destination.port = port.value_or(httpPort);
  destination.host = port ? *host + ":" + std::to_string(*port) : *host;
  destination.target = targetOf(*url);
  return destination;
}

// The request line and headers. The body is sent after them as it stands, never copied.
std::string headOf(const HttpRequest& request, const Destination& destination) {
  const auto verb = request.method == HttpMethod::post ? http::verb::post : http::verb::get;
  http::request<http::empty_body> head(verb, destination.target, 11);
  head.set(http::field::host, destination.host);
  if (request.method == HttpMethod::post) {
    head.set(http::field::content_type, request.contentType);
    head.content_length(request.body.size());
  }
  std::ostringstream text;
  text << head.base();
  return text.str();
}

Clock::time_point secondsAfter(Clock::time_point start, double seconds) {
  const double bounded = seconds > 0 ? std::min(seconds, Deadline::longestInterval) : 0;
  return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounded));
}

[[noreturn]] void throwParseFailure(const error_code& failure) {
  if (failure == http::error::body_limit || failure == http::error::header_limit) {
    throw HttpError(HttpError::Kind::responseTooLarge);
  }
  throw HttpError(HttpError::Kind::transport, failure.message());
}

// A 1xx answer is interim: the server sends it before the final answer (100 Continue, 102, 103
// Early Hints) and the final one follows on the same connection.
bool isInterim(unsigned status) { return status >= 100 && status < 200; }

// Parses the bytes of a response as they arrive, and hands its body on, to the request's receiver
// or into the response, a piece at a time.
class ResponseReader {
 public:
  explicit ResponseReader(const HttpRequest& request)
      : receiver_(request.receiveBody), responseLimit_(request.limits.responseLimit) {
    startAnswer();
  }

  bool done() const { return parser_->is_done(); }
  asio::mutable_buffer space() { return input_.prepare(readBytes); }

  void take(std::size_t count) {
    input_.commit(count);
    parse();
  }

  // The server closed the connection: the end of a body without a length, or a cut response.
  void takeEnd() {
    if (!parser_->got_some()) {
      throw HttpError(HttpError::Kind::transport, "the server closed the connection unanswered");
    }
    error_code failure;
    parser_->put_eof(failure);
    if (failure) throwParseFailure(failure);
  }

  HttpResponse response() {
    const auto& message = parser_->get();
    HttpResponse response;
    response.status = message.result_int();
    if (const auto type = message.find(http::field::content_type); type != message.end()) {
      response.contentType = std::string(type->value());
    }
    response.body = std::move(body_);
    return response;
  }

 private:
  // Each answer gets a parser of its own: one that has read an interim answer is done.
  void startAnswer() {
    parser_ = std::make_unique<http::response_parser<http::buffer_body>>();
    parser_->header_limit(headLimitBytes);
    parser_->body_limit(responseLimit_);
  }

  void parse() {
    for (;;) {
      auto& body = parser_->get().body();
      body.data = piece_.data();
      body.size = piece_.size();
      error_code failure;
      const std::size_t used = put(failure);
      input_.consume(used);
      handOn(piece_.size() - body.size);
      if (parser_->is_header_done()) refuseRedirect();
      if (parser_->is_done() && skipInterim()) continue;
      if (failure == http::error::need_buffer) continue;
      if (parser_->is_done()) return;
      if (failure == http::error::need_more) {
        if (used > 0) continue;
        refuseOverlongPart();
        return;
      }
      if (failure) throwParseFailure(failure);
      if (used == 0) return;
    }
  }

  // The parser sees at most a head's limit of what waits, so that no part of the answer but the
  // body, which has a limit of its own, is longer. It throws, rather than reports, a line too long
  // for its fields, which that limit keeps it from meeting.
  std::size_t put(error_code& failure) {
    const auto waiting = input_.data();
    try {
      return parser_->put(asio::buffer(waiting.data(), std::min<std::size_t>(waiting.size(), headLimitBytes)), failure);
    } catch (const std::length_error&) {
      throw HttpError(HttpError::Kind::responseTooLarge);
    }
  }

  // The parser needs more than a head's limit to go on: a trailer, or a chunk's size line, too long.
  void refuseOverlongPart() const {
    if (input_.size() >= headLimitBytes) throw HttpError(HttpError::Kind::responseTooLarge);
  }

  // True when the answer just read was interim, and the final one is now awaited. Nothing here
  // changes protocol, so a server that switches fails the request.
  bool skipInterim() {
    const unsigned status = parser_->get().result_int();
    if (status == switchingProtocols) {
      throw HttpError(HttpError::Kind::transport, "the server switched to another protocol");
    }
    if (!isInterim(status)) return false;
    startAnswer();
    return true;
  }

  // Checked as soon as the head is there, so that nothing of a redirect's body is read.
  void refuseRedirect() const {
    const auto& message = parser_->get();
    const unsigned status = message.result_int();
    const auto location = message.find(http::field::location);
    if (status >= 300 && status < 400 && location != message.end()) {
      throw HttpError::redirect(std::string(location->value()));
    }
  }

  void handOn(std::size_t count) {
    if (count == 0) return;
    const std::string_view piece(piece_.data(), count);
    if (receiver_) {
      receiver_(piece);
    } else {
      body_.append(piece);
    }
  }

  const std::function<void(std::string_view)>& receiver_;
  std::size_t responseLimit_;
  std::unique_ptr<http::response_parser<http::buffer_body>> parser_;
  boost::beast::flat_buffer input_;
  std::array<char, readBytes> piece_{};
  std::string body_;
};

// One request on one connection, driven on the calling thread. Each wait ends at the nearest of
// the deadline, the silence and, while connecting, the connect bound, each with its own failure;
// a stop request ends it at once.
class LoopbackExchange {
 public:
  LoopbackExchange(const HttpRequest& request, const Deadline& deadline, const std::stop_token& stop)
      : request_(request), deadline_(deadline), stop_(stop), onStop_(stop, StopContext{&context_}) {}

  HttpResponse run(const Destination& destination) {
    connect(destination);
    send(headOf(request_, destination));
    if (request_.method == HttpMethod::post) send(request_.body);
    return receive();
  }

 private:
  struct StopContext {
    asio::io_context* context;
    void operator()() const noexcept { context->stop(); }
  };
  struct Outcome {
    error_code failure;
    std::size_t bytes = 0;
  };
  struct Bound {
    Clock::time_point at;
    HttpError::Kind kind;
  };

  void connect(const Destination& destination) {
    const auto connectBound = secondsAfter(Clock::now(), request_.limits.connectSeconds);
    for (const auto& address : destination.addresses) {
      if (connectTo(Tcp::endpoint(address, destination.port), connectBound)) return;
    }
    throw HttpError(HttpError::Kind::couldNotConnect);
  }

  // False when this address refused or cannot be reached, so that the next one is tried.
  bool connectTo(const Tcp::endpoint& endpoint, Clock::time_point connectBound) {
    openSocket(endpoint.protocol());
    const auto start = [&](auto done) {
      socket_.async_connect(endpoint, [done](const error_code& failure) { done(failure, 0); });
    };
    const Outcome outcome = await(start, connectBound);
    if (!outcome.failure) return true;
    error_code ignored;
    socket_.close(ignored);
    return false;
  }

  // Asio opens its sockets inheritable; a child that another thread starts meanwhile must not get
  // the connection, so it is opened close-on-exec from the start.
  void openSocket(const Tcp& protocol) {
    const int descriptor = ::socket(protocol.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) throw HttpError(HttpError::Kind::transport, std::generic_category().message(errno));
    error_code failure;
    socket_.assign(protocol, descriptor, failure);
    if (failure) {
      ::close(descriptor);
      throw HttpError(HttpError::Kind::transport, failure.message());
    }
  }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const Outcome outcome = await(
          [&](auto done) { socket_.async_write_some(asio::buffer(bytes.data(), bytes.size()), std::move(done)); });
      if (outcome.failure) throw HttpError(HttpError::Kind::transport, outcome.failure.message());
      lastActivity_ = Clock::now();
      bytes.remove_prefix(outcome.bytes);
    }
  }

  HttpResponse receive() {
    ResponseReader reader(request_);
    while (!reader.done()) {
      const auto space = reader.space();
      const Outcome outcome = await([&](auto done) { socket_.async_read_some(space, std::move(done)); });
      if (outcome.failure == asio::error::eof) {
        reader.takeEnd();
        break;
      }
      if (outcome.failure) throw HttpError(HttpError::Kind::transport, outcome.failure.message());
      lastActivity_ = Clock::now();
      reader.take(outcome.bytes);
    }
    return reader.response();
  }

  // Starts one operation and runs the context until it ends. A bound that passes or a stop closes
  // the socket and throws; the abandoned operation is never run again, since the exchange ends.
  template <typename Start>
  Outcome await(Start start, Clock::time_point connectBound = Clock::time_point::max()) {
    outcome_.reset();
    start([this](const error_code& failure, std::size_t bytes) { outcome_ = Outcome{failure, bytes}; });
    while (!outcome_) {
      // A stop between the last run and this restart is seen here, since the token says so first.
      context_.restart();
      if (stop_.stop_requested()) abandon(Cancelled());
      const Bound bound = nearestBound(connectBound);
      if (Clock::now() >= bound.at) abandon(HttpError(bound.kind));
      context_.run_one_until(bound.at);
    }
    return *outcome_;
  }

  template <typename Failure>
  [[noreturn]] void abandon(Failure failure) {
    error_code ignored;
    socket_.close(ignored);
    throw failure;
  }

  // The earliest bound; on a tie the overall deadline is what is reported.
  Bound nearestBound(Clock::time_point connectBound) const {
    const std::array bounds{
        Bound{deadline_.timePoint(), HttpError::Kind::deadline},
        Bound{connectBound, HttpError::Kind::connectTimedOut},
        Bound{secondsAfter(lastActivity_, request_.limits.silenceSeconds), HttpError::Kind::silence},
    };
    return *std::ranges::min_element(bounds, {}, &Bound::at);
  }

  const HttpRequest& request_;
  Deadline deadline_;
  std::stop_token stop_;
  Clock::time_point lastActivity_ = Clock::now();
  std::optional<Outcome> outcome_;
  asio::io_context context_{1};
  Tcp::socket socket_{context_};
  std::stop_callback<StopContext> onStop_;
};

}  // namespace

HttpResponse sendLoopbackHttpRequest(const HttpRequest& request, const Deadline& deadline,
                                     const std::stop_token& stop) {
  throwIfCancelled(stop);
  const Destination destination = destinationOf(request);
  LoopbackExchange exchange(request, deadline, stop);
  return exchange.run(destination);
}

}  // namespace tessaryn
