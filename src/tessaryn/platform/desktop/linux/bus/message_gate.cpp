#include "tessaryn/platform/desktop/linux/bus/message_gate.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "tessaryn/foundation/core/tessaryn_error.hpp"

namespace tessaryn::desktop::bus {

namespace {

// Room for the descriptors a peer may try to pass with one read; any at all refuses it.
constexpr std::size_t passedDescriptorRoom = 64;

void closeDescriptor(int& descriptor) {
  if (descriptor >= 0) ::close(std::exchange(descriptor, -1));
}

bool wouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK; }

// Closes every descriptor that came with a read; answers whether any control data came at all.
bool cameWithControlData(msghdr& header) {
  bool any = (header.msg_flags & MSG_CTRUNC) != 0;
  for (cmsghdr* control = CMSG_FIRSTHDR(&header); control != nullptr; control = CMSG_NXTHDR(&header, control)) {
    any = true;
    if (control->cmsg_level != SOL_SOCKET || control->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (control->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t at = 0; at < count; ++at) {
      int passed = -1;
      std::memcpy(&passed, CMSG_DATA(control) + at * sizeof(int), sizeof(int));
      if (passed >= 0) ::close(passed);
    }
  }
  return any;
}

}  // namespace

MessageGate::MessageGate(int socket, std::size_t longestMessage) : socket_(socket), framing_(longestMessage) {
  int pair[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) {
    closeDescriptor(socket_);
    throw TessarynError::configuration("The desktop bus could not be set up.");
  }
  libraryInput_ = pair[0];
  gateEnd_ = pair[1];
}

MessageGate::~MessageGate() {
  closeDescriptor(gateEnd_);
  closeDescriptor(libraryInput_);
  closeDescriptor(socket_);
}

int MessageGate::takeLibraryInput() { return std::exchange(libraryInput_, -1); }

int MessageGate::takeLibraryOutput() const { return ::fcntl(socket_, F_DUPFD_CLOEXEC, 0); }

// What passed before a refused stream still reaches the library, which then reads the end. A pump
// reads at most `longestPump` bytes, so that a peer that sends without end, as a message dropped
// unread may, never keeps whoever pumps from what has passed, or from its deadline.
std::size_t MessageGate::pump() {
  std::size_t pumped = 0;
  while (!ended_ && passPending()) {
    if (framing_.isRefused()) {
      end(true);
      break;
    }
    if (pumped >= longestPump) break;
    const std::size_t received = receive();
    if (received == 0) break;
    pumped += received;
  }
  return pumped;
}

std::optional<pollfd> MessageGate::waitingFor() const {
  if (ended_) return std::nullopt;
  if (pendingTaken_ < pending_.size()) return pollfd{.fd = gateEnd_, .events = POLLOUT, .revents = 0};
  return pollfd{.fd = socket_, .events = POLLIN, .revents = 0};
}

// Hands the library's side what passed; false while it holds some that the side would not take.
bool MessageGate::passPending() {
  while (pendingTaken_ < pending_.size()) {
    const ssize_t sent =
        ::send(gateEnd_, pending_.data() + pendingTaken_, pending_.size() - pendingTaken_, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && wouldBlock()) return false;
    if (sent <= 0) {
      end(false);  // The library closed its side.
      return false;
    }
    pendingTaken_ += static_cast<std::size_t>(sent);
    passed_ += static_cast<std::uint64_t>(sent);
  }
  pending_.clear();
  pendingTaken_ = 0;
  return true;
}

// Reads what the peer sent into what is pending, as far as the framing lets it pass; answers the
// bytes read, none when nothing more has come or the gate ended.
std::size_t MessageGate::receive() {
  iovec part{.iov_base = chunk_.data(), .iov_len = chunk_.size()};
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int) * passedDescriptorRoom)> control{};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  header.msg_control = control.data();
  header.msg_controllen = control.size();
  ssize_t received = 0;
  do {
    received = ::recvmsg(socket_, &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
  } while (received < 0 && errno == EINTR);
  if (received < 0 && wouldBlock()) return 0;
  if (received > 0 && cameWithControlData(header)) {
    end(true);
    return 0;
  }
  if (received <= 0) {
    end(false);  // The peer closed its end, or the socket failed.
    return 0;
  }
  framing_.take({chunk_.data(), static_cast<std::size_t>(received)}, pending_);
  return static_cast<std::size_t>(received);
}

// The library reads what passed and then the end of the stream; the peer sees the socket closed.
void MessageGate::end(bool refused) {
  ended_ = true;
  refused_ = refused;
  ::shutdown(gateEnd_, SHUT_WR);
  if (refused) ::shutdown(socket_, SHUT_RDWR);
}

}  // namespace tessaryn::desktop::bus
