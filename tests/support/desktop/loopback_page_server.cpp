#include "support/desktop/loopback_page_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace tessaryn::testing {

namespace {

// A request head is short; the server reads no more of it.
constexpr std::size_t maximumRequestBytes = std::size_t{16} * 1024;

void sendAll(int socket, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const auto written = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (written <= 0) return;
    sent += static_cast<std::size_t>(written);
  }
}

// The request's head, or nothing when the client sent none.
std::optional<std::string> requestOf(int client) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < maximumRequestBytes) {
    const auto received = recv(client, buffer, sizeof(buffer), 0);
    if (received <= 0) return std::nullopt;
    request.append(buffer, static_cast<std::size_t>(received));
  }
  return request;
}

std::string headOf(bool found, std::size_t length) {
  return std::string(found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
         "Content-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " + std::to_string(length) +
         "\r\n\r\n";
}

}  // namespace

LoopbackPageServer::LoopbackPageServer(std::string page) : LoopbackPageServer(std::move(page), "") {}

LoopbackPageServer::LoopbackPageServer(std::string first, std::string rest)
    : page_(std::move(first)), rest_(std::move(rest)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      pipe2(wake_, O_CLOEXEC) != 0 || pipe2(release_, O_CLOEXEC) != 0) {
    throw std::runtime_error("Could not serve the test page.");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LoopbackPageServer::~LoopbackPageServer() {
  const char stop = 1;
  [[maybe_unused]] const auto written = write(wake_[1], &stop, 1);
  thread_.join();
  close(listener_);
  close(wake_[0]);
  close(wake_[1]);
  close(release_[0]);
  close(release_[1]);
}

void LoopbackPageServer::release() {
  const char go = 1;
  [[maybe_unused]] const auto written = write(release_[1], &go, 1);
}

std::string LoopbackPageServer::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/page.html"; }

void LoopbackPageServer::serve() {
  for (;;) {
    pollfd descriptors[] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(descriptors, 2, -1) < 0 || descriptors[1].revents != 0) return;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    const bool goOn = answer(client);
    close(client);
    if (!goOn) return;
  }
}

bool LoopbackPageServer::answer(int client) {
  const auto request = requestOf(client);
  if (!request) return true;
  if (request->rfind("GET /page.html", 0) != 0) {
    const std::string missing = "not found";
    sendAll(client, headOf(false, missing.size()) + missing);
    return true;
  }
  sendAll(client, headOf(true, page_.size() + rest_.size()) + page_);
  if (rest_.empty()) return true;
  if (!released_ && !waitForRelease()) return false;
  sendAll(client, rest_);
  return true;
}

bool LoopbackPageServer::waitForRelease() {
  pollfd descriptors[] = {{release_[0], POLLIN, 0}, {wake_[0], POLLIN, 0}};
  if (poll(descriptors, 2, -1) < 0 || descriptors[1].revents != 0) return false;
  released_ = true;
  return true;
}

}  // namespace tessaryn::testing
