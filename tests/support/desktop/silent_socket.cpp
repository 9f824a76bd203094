#include "support/desktop/silent_socket.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace tessaryn::testing {

SilentSocket::SilentSocket(std::filesystem::path path) : path_(std::move(path)) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string name = path_.string();
  if (name.size() >= sizeof(address.sun_path)) throw std::runtime_error("The socket's path is too long.");
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listening_ < 0 || ::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listening_, 16) != 0) {
    throw std::runtime_error("Could not listen on a silent socket.");
  }
  thread_ = std::thread([this] { serve(); });
}

SilentSocket::~SilentSocket() {
  stop_ = true;
  thread_.join();
  ::close(listening_);
  std::filesystem::remove(path_);
}

// Takes each connection and keeps it open, unread and unanswered.
void SilentSocket::serve() {
  std::vector<int> held;
  while (!stop_) {
    pollfd waiting{.fd = listening_, .events = POLLIN, .revents = 0};
    if (::poll(&waiting, 1, 20) <= 0) continue;
    const int taken = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
    if (taken < 0) continue;
    held.push_back(taken);
    ++taken_;
  }
  for (const int connection : held) ::close(connection);
}

}  // namespace tessaryn::testing
