// The gate between a peer's socket and the bus library: what the peer sends reaches the library's
// side only through the framing, a peer that passes a descriptor or goes away ends the gate as the
// library expects of a stream that ends, and a peer that sends without end never holds whoever
// pumps.

#include "tessaryn/platform/desktop/linux/bus/message_gate.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "support/little_endian.hpp"
#include "support/present.hpp"

namespace tessaryn::testing {
namespace {

using desktop::bus::MessageGate;

constexpr std::size_t longest = 4096;
const std::string handshake = "OK 0123456789abcdef0123456789abcdef\r\n";

// The fixed header of a signal with no fields and a body of `body` bytes.
std::string header(std::uint32_t body) {
  return std::string{'l', 4, 0, 1} + littleEndian(body) + littleEndian(3) + littleEndian(0);
}

// A gate on one end of a pair of sockets, whose other end plays the peer.
struct GatedPeer {
  int peer = -1;
  std::unique_ptr<MessageGate> gate;
  int library = -1;

  GatedPeer() {
    int pair[2] = {-1, -1};
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair), 0);
    peer = pair[0];
    gate = std::make_unique<MessageGate>(pair[1], longest);
    library = gate->takeLibraryInput();
  }
  GatedPeer(const GatedPeer&) = delete;
  GatedPeer& operator=(const GatedPeer&) = delete;
  ~GatedPeer() {
    gate.reset();
    if (library >= 0) ::close(library);
    if (peer >= 0) ::close(peer);
  }

  void send(const std::string& bytes) const {
    ASSERT_EQ(::send(peer, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }

  // What the library's side can read now, and whether the stream then ended.
  std::pair<std::string, bool> libraryReads() const {
    std::string read;
    std::array<char, 4096> chunk{};
    while (true) {
      const ssize_t got = ::recv(library, chunk.data(), chunk.size(), MSG_DONTWAIT);
      if (got == 0) return {read, true};
      if (got < 0) return {read, false};
      read.append(chunk.data(), static_cast<std::size_t>(got));
    }
  }
};

// Bytes waiting to be read on a socket.
std::size_t unread(int socket) {
  int waiting = 0;
  EXPECT_EQ(::ioctl(socket, FIONREAD, &waiting), 0);
  return static_cast<std::size_t>(waiting);
}

TEST(MessageGate, RefusesAPassedDescriptor) {
  GatedPeer connection;
  connection.send(handshake);
  connection.gate->pump();
  const int passed = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(passed, 0);
  char byte = 'l';
  iovec part{.iov_base = &byte, .iov_len = 1};
  alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(int))> control{};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control.data();
  message.msg_controllen = control.size();
  cmsghdr* rights = CMSG_FIRSTHDR(&message);
  rights->cmsg_level = SOL_SOCKET;
  rights->cmsg_type = SCM_RIGHTS;
  rights->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(rights), &passed, sizeof(int));
  ASSERT_EQ(::sendmsg(connection.peer, &message, MSG_NOSIGNAL), 1);
  ::close(passed);

  connection.gate->pump();
  EXPECT_TRUE(connection.gate->hasRefused());
  EXPECT_EQ(connection.gate->waitingFor(), std::nullopt);
  EXPECT_EQ(connection.libraryReads(), std::make_pair(handshake, true))
      << "the library reads what passed, then the end";
  char left = 0;
  EXPECT_EQ(::recv(connection.peer, &left, 1, MSG_DONTWAIT), 0) << "the peer's socket was not shut";
}

TEST(MessageGate, EndsCleanlyWhenThePeerClosesWithinAMessage) {
  GatedPeer connection;
  const std::string begun = header(100) + std::string(40, 'b');
  connection.send(handshake + begun);
  ::close(std::exchange(connection.peer, -1));

  connection.gate->pump();
  EXPECT_FALSE(connection.gate->hasRefused());
  EXPECT_EQ(connection.gate->waitingFor(), std::nullopt);
  EXPECT_EQ(connection.libraryReads(), std::make_pair(handshake + begun, true));
}

// A message dropped unread, whose body comes without end: each pump reads a bounded part of it, and
// what passed before it reaches the library at the first pump.
TEST(MessageGate, PumpsABoundedPartOfAPeerThatSendsWithoutEnd) {
  GatedPeer connection;
  // Room for several pumps' worth in the socket at once; root may set it past the system's cap.
  const int room = 4 << 20;
  ASSERT_EQ(::setsockopt(connection.peer, SOL_SOCKET, SO_SNDBUFFORCE, &room, sizeof(room)), 0);
  const std::string before = header(8) + std::string(8, 'a');
  connection.send(handshake + before + header(0xFFFFFF00));
  const std::string flood(std::size_t{64} * 1024, 'f');
  std::size_t sent = 0;
  for (ssize_t one = 0; (one = ::send(connection.peer, flood.data(), flood.size(), MSG_NOSIGNAL | MSG_DONTWAIT)) > 0;) {
    sent += static_cast<std::size_t>(one);
  }
  ASSERT_GT(sent, 3 * MessageGate::longestPump) << "the socket holds too little to show the bound";

  for (int pump = 0; pump < 3; ++pump) {
    const std::size_t waiting = unread(connection.gate->socket());
    connection.gate->pump();
    EXPECT_LE(waiting - unread(connection.gate->socket()), MessageGate::longestPump + 4096);
  }
  EXPECT_EQ(connection.libraryReads(), std::make_pair(handshake + before, false));
  auto next = connection.gate->waitingFor();
  ASSERT_TRUE(next.has_value()) << "the gate ended on a message it only had to drop";
  EXPECT_EQ(::poll(&present(next), 1, 0), 1) << "the gate waits for what is already there";
}

}  // namespace
}  // namespace tessaryn::testing
