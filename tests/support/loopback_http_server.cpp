#include "support/loopback_http_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace tessaryn::testing {
namespace {

constexpr std::size_t kFloodChunk = 65536;

std::string reasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      return "Status";
  }
}

std::string lowercase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The server's side of one connection. Every wait also watches the stop pipe, so that the
// server's destruction ends any delivery at once.
class Connection {
 public:
  Connection(int socket, int stop) : socket_(socket), stop_(stop) {}

  // False when the server is stopping or the peer is gone.
  bool waitFor(short events, int milliseconds) {
    pollfd entries[2] = {{socket_, events, 0}, {stop_, POLLIN, 0}};
    for (;;) {
      const int ready = ::poll(entries, 2, milliseconds);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || entries[1].revents != 0) return false;
      if (ready == 0) return true;
      return (entries[0].revents & (POLLERR | POLLNVAL)) == 0;
    }
  }

  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      if (!waitFor(POLLOUT, -1)) return false;
      const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  // Reads the head and a body of Content-Length bytes.
  bool readRequest(RecordedRequest& request) {
    std::string bytes;
    std::size_t headEnd = std::string::npos;
    while ((headEnd = bytes.find("\r\n\r\n")) == std::string::npos) {
      if (!readMore(bytes)) return false;
    }
    parseHead(bytes.substr(0, headEnd), request);
    std::size_t length = 0;
    if (const auto found = request.headers.find("content-length"); found != request.headers.end()) {
      length = std::stoul(found->second);
    }
    request.body = bytes.substr(headEnd + 4);
    while (request.body.size() < length) {
      if (!readMore(request.body)) return false;
    }
    return true;
  }

  // Waits until the peer closes or the server stops.
  void waitForClose() {
    std::string ignored;
    while (readMore(ignored)) ignored.clear();
  }

 private:
  bool readMore(std::string& bytes) {
    char chunk[4096];
    if (!waitFor(POLLIN, -1)) return false;
    const ssize_t count = ::recv(socket_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (count < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    if (count <= 0) return false;
    bytes.append(chunk, static_cast<std::size_t>(count));
    return true;
  }

  static void parseHead(const std::string& head, RecordedRequest& request) {
    std::size_t lineStart = 0;
    bool first = true;
    while (lineStart <= head.size()) {
      auto lineEnd = head.find("\r\n", lineStart);
      if (lineEnd == std::string::npos) lineEnd = head.size();
      const std::string line = head.substr(lineStart, lineEnd - lineStart);
      if (first) {
        const auto space = line.find(' ');
        request.method = line.substr(0, space);
        request.target = line.substr(space + 1, line.rfind(' ') - space - 1);
        first = false;
      } else if (const auto colon = line.find(':'); colon != std::string::npos) {
        auto value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        request.headers[lowercase(line.substr(0, colon))] = value;
      }
      lineStart = lineEnd + 2;
    }
  }

  int socket_;
  int stop_;
};

std::string headOf(const ScriptedResponse& response, bool withLength) {
  std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reasonOf(response.status) + "\r\n";
  for (const auto& [name, value] : response.headers) head.append(name).append(": ").append(value).append("\r\n");
  if (withLength) head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  return head + "Connection: close\r\n\r\n";
}

void sendDripping(Connection& connection, std::string_view bytes, double intervalSeconds) {
  const int interval = static_cast<int>(intervalSeconds * 1000);
  for (const char byte : bytes) {
    if (!connection.waitFor(0, interval) || !connection.send(std::string_view(&byte, 1))) return;
  }
}

void deliver(Connection& connection, const ScriptedResponse& response) {
  using Delivery = ScriptedResponse::Delivery;
  switch (response.delivery) {
    case Delivery::whole:
      connection.send(headOf(response, true) + response.body);
      return;
    case Delivery::drip: {
      if (!connection.send(headOf(response, true))) return;
      sendDripping(connection, response.body, response.dripIntervalSeconds);
      return;
    }
    case Delivery::raw:
      if (response.dripIntervalSeconds > 0) {
        sendDripping(connection, response.body, response.dripIntervalSeconds);
      } else {
        connection.send(response.body);
      }
      return;
    case Delivery::repeat: {
      const int interval = static_cast<int>(response.dripIntervalSeconds * 1000);
      while (connection.waitFor(0, interval) && connection.send(response.body)) {
      }
      return;
    }
    case Delivery::silence:
      connection.waitForClose();
      return;
    case Delivery::flood: {
      if (!connection.send(headOf(response, false))) return;
      const std::string chunk(kFloodChunk, 'f');
      while (connection.send(chunk)) {
      }
      return;
    }
  }
}

}  // namespace

ScriptedResponse ScriptedResponse::json(std::string body, int status) {
  ScriptedResponse response;
  response.status = status;
  response.headers = {{"Content-Type", "application/json"}};
  response.body = std::move(body);
  return response;
}

ScriptedResponse ScriptedResponse::redirect(std::string location, int status) {
  ScriptedResponse response;
  response.status = status;
  response.headers = {{"Location", std::move(location)}};
  return response;
}

ScriptedResponse ScriptedResponse::drip(std::string body, double intervalSeconds) {
  ScriptedResponse response;
  response.body = std::move(body);
  response.delivery = Delivery::drip;
  response.dripIntervalSeconds = intervalSeconds;
  return response;
}

ScriptedResponse ScriptedResponse::silence() {
  ScriptedResponse response;
  response.delivery = Delivery::silence;
  return response;
}

ScriptedResponse ScriptedResponse::flood() {
  ScriptedResponse response;
  response.delivery = Delivery::flood;
  return response;
}

ScriptedResponse ScriptedResponse::raw(std::string bytes, double dripIntervalSeconds) {
  ScriptedResponse response;
  response.body = std::move(bytes);
  response.delivery = Delivery::raw;
  response.dripIntervalSeconds = dripIntervalSeconds;
  return response;
}

ScriptedResponse ScriptedResponse::repeat(std::string bytes, double intervalSeconds) {
  ScriptedResponse response = raw(std::move(bytes), intervalSeconds);
  response.delivery = Delivery::repeat;
  return response;
}

LoopbackHttpServer::LoopbackHttpServer() : LoopbackHttpServer(std::vector<ScriptedResponse>{}) {}

LoopbackHttpServer::LoopbackHttpServer(std::vector<ScriptedResponse> script) : script_(script.begin(), script.end()) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int ends[2];
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::pipe2(ends, O_CLOEXEC) != 0) {
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("Could not start the loopback HTTP server.");
  }
  port_ = ntohs(address.sin_port);
  stopRead_ = ends[0];
  stopWrite_ = ends[1];
  thread_ = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  const char byte = 1;
  if (::write(stopWrite_, &byte, 1) != 1) std::terminate();
  thread_.join();
  ::close(listener_);
  ::close(stopRead_);
  ::close(stopWrite_);
}

void LoopbackHttpServer::enqueue(ScriptedResponse response) {
  const std::lock_guard lock(mutex_);
  script_.push_back(std::move(response));
}

std::string LoopbackHttpServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

ScriptedResponse LoopbackHttpServer::nextResponse() {
  const std::lock_guard lock(mutex_);
  if (script_.empty()) return ScriptedResponse::json("{}", 404);
  ScriptedResponse response = script_.front();
  if (script_.size() > 1) script_.pop_front();
  return response;
}

void LoopbackHttpServer::serve() {
  for (;;) {
    pollfd entries[2] = {{listener_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
    if (::poll(entries, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (entries[1].revents != 0) return;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    answer(connection);
    ::close(connection);
  }
}

void LoopbackHttpServer::answer(int socket) {
  Connection connection(socket, stopRead_);
  RecordedRequest request;
  if (!connection.readRequest(request)) return;
  {
    const std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  deliver(connection, nextResponse());
}

}  // namespace tessaryn::testing
