#include "tessaryn/platform/desktop/linux/atspi/direct_connections.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>

#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/bus/call_batch.hpp"

namespace tessaryn::desktop::atspi {

namespace {

constexpr const char* busDaemonName = "org.freedesktop.DBus";
constexpr const char* busDaemonPath = "/org/freedesktop/DBus";
constexpr const char* peerInterface = "org.freedesktop.DBus.Peer";

// The transports an application's address may name: sockets of this computer.
constexpr std::array<std::string_view, 2> localSocketPrefixes = {"unix:path=/", "unix:abstract="};

// A name that the bus gave a connection (":1.42"), which an application's elements carry; the
// well-known names (the registry, the bus itself) are never applications to speak to directly.
bool isUniqueName(const std::string& busName) { return busName.starts_with(':'); }

// The connection answers, which also finishes its handshake before its peer is looked at.
bool answers(bus::Connection& direct, const std::string& busName, Deadline deadline) {
  bus::CallBatch batch(direct);
  const auto ping = batch.call(busName, "/", peerInterface, "Ping");
  batch.wait(deadline);
  return static_cast<bool>(batch.reply(ping));
}

}  // namespace

bool isLocalSocketAddress(const std::string& address) {
  // One address, with no further keys: ';' would add another to try, ',' another key.
  if (address.find_first_of(";,") != std::string::npos) return false;
  return std::ranges::any_of(localSocketPrefixes, [&](std::string_view prefix) {
    return address.size() > prefix.size() && address.starts_with(prefix);
  });
}

bus::Connection* DirectConnections::to(bus::Connection& bus, const std::string& busName, Deadline deadline) {
  if (!isUniqueName(busName)) return nullptr;
  auto found = connections_.find(busName);
  if (found == connections_.end()) {
    // Marked first: the questions that make the connection go through the bus.
    found = connections_.emplace(busName, std::nullopt).first;
    if (auto opened = open(bus, busName, deadline)) {
      makeRoom();
      found->second = std::move(opened);
      openOrder_.push_back(busName);
    }
  }
  auto& direct = found->second;
  if (!direct) return nullptr;
  if (!direct->isOpen()) {
    // The application went away or closed its end; whatever it still answers comes by the bus.
    direct->close();
    return nullptr;
  }
  return &*direct;
}

std::optional<bus::Connection> DirectConnections::open(bus::Connection& bus, const std::string& busName,
                                                       Deadline deadline) {
  bus::CallBatch ask(bus);
  const auto address = ask.call(busName, rootPath, applicationInterface, "GetApplicationBusAddress");
  const auto owner =
      ask.call(busDaemonName, busDaemonPath, busDaemonName, "GetConnectionUnixProcessID", "s", busName.c_str());
  ask.wait(deadline);
  const auto given = ask.reply(address).readString();
  const auto ownerProcess = ask.reply(owner).readUint32();
  if (!given || !ownerProcess || !isLocalSocketAddress(*given)) return std::nullopt;
  try {
    auto direct = bus::Connection::openDirect(*given);
    direct.limitCalls(bus.callLimit());
    if (!answers(direct, busName, deadline)) return std::nullopt;
    const auto peer = direct.peerProcess();
    if (!peer || static_cast<std::uint32_t>(*peer) != *ownerProcess) return std::nullopt;
    return direct;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void DirectConnections::makeRoom() {
  std::erase_if(openOrder_, [&](const std::string& name) {
    const auto& direct = connections_.at(name);
    return !direct || !direct->isOpen();
  });
  while (openOrder_.size() >= maximumOpen) {
    auto& oldest = connections_.at(openOrder_.front());
    if (oldest) oldest->close();
    openOrder_.pop_front();
  }
}

void DirectConnections::limitCalls(const std::optional<CallLimit>& limit) {
  for (auto& [name, direct] : connections_) {
    if (direct) direct->limitCalls(limit);
  }
}

void DirectConnections::clear() {
  connections_.clear();
  openOrder_.clear();
}

}  // namespace tessaryn::desktop::atspi
