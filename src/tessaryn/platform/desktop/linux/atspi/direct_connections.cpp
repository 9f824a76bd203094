#include "tessaryn/platform/desktop/linux/atspi/direct_connections.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>

#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"
#include "tessaryn/platform/desktop/linux/bus/call_batch.hpp"

namespace tessaryn::desktop::atspi {

namespace {

constexpr const char* peerInterface = "org.freedesktop.DBus.Peer";

// The transports an application's address may name: sockets of this computer.
constexpr std::array<std::string_view, 2> localSocketPrefixes = {"unix:path=/", "unix:abstract="};
// A socket's name holds at most 108 bytes; an address much longer names none.
constexpr std::size_t longestAddress = 256;

// The connection answers, which also finishes its handshake before its peer is looked at.
bool answers(bus::Connection& direct, const std::string& busName, Deadline deadline) {
  bus::CallBatch batch(direct);
  const auto ping = batch.call(busName, "/", peerInterface, "Ping");
  batch.wait(deadline);
  return static_cast<bool>(batch.reply(ping));
}

// A read that was told to stop says nothing of the application it was asking.
bool wasStopped(const bus::Connection& bus) {
  const auto& limit = bus.callLimit();
  return limit && limit->stop.stop_requested();
}

}  // namespace

bool isLocalSocketAddress(const std::string& address) {
  if (address.size() > longestAddress) return false;
  // One address, with no further keys: ';' would add another to try, ',' another key.
  if (address.find_first_of(";,") != std::string::npos) return false;
  return std::ranges::any_of(localSocketPrefixes, [&](std::string_view prefix) {
    return address.size() > prefix.size() && address.starts_with(prefix);
  });
}

std::shared_ptr<bus::Connection> DirectConnections::to(bus::Connection& bus, const std::string& busName,
                                                       Deadline deadline) {
  // An application's elements carry its unique name; the well-known names (the registry, the bus
  // itself) are never applications to speak to directly.
  if (!bus::isUniqueName(busName)) return nullptr;
  if (!names_.contains(busName)) learn(bus, busName, earlierOf(deadline, Deadline::after(settingUpSeconds)));
  const auto found = names_.find(busName);
  if (found == names_.end()) return nullptr;
  auto& direct = found->second;
  if (direct && !direct->isOpen()) {
    // The application went away or closed its end; whatever it still answers comes by the bus.
    direct->close();
    direct.reset();
  }
  return direct;
}

void DirectConnections::learn(bus::Connection& bus, const std::string& busName, Deadline deadline) {
  forgetOldestNames();
  // Marked first: the questions that make the connection go through the bus.
  names_.emplace(busName, nullptr);
  learnOrder_.push_back(busName);
  auto opened = open(bus, busName, deadline);
  if (!opened && wasStopped(bus)) {
    // A stop says nothing of the application: the next read asks again.
    names_.erase(busName);
    learnOrder_.pop_back();
    return;
  }
  if (!opened) return;
  makeRoom();
  names_[busName] = std::move(opened);
  openOrder_.push_back(busName);
}

std::shared_ptr<bus::Connection> DirectConnections::open(bus::Connection& bus, const std::string& busName,
                                                         Deadline deadline) {
  bus::CallBatch ask(bus);
  const auto address = ask.call(busName, rootPath, applicationInterface, "GetApplicationBusAddress");
  const auto owner =
      ask.call(bus::daemonName, bus::daemonPath, bus::daemonName, "GetConnectionUnixProcessID", "s", busName.c_str());
  ask.wait(deadline);
  const auto given = ask.reply(address).readString();
  const auto ownerProcess = ask.reply(owner).readUint32();
  if (!given || !ownerProcess || !isLocalSocketAddress(*given)) return nullptr;
  const double now = monotonicSeconds();
  if (failed_.holds(*ownerProcess, *given, now)) return nullptr;
  auto direct = connect(bus, busName, *given, *ownerProcess, deadline);
  if (!direct && !wasStopped(bus)) failed_.remember(*ownerProcess, *given, now);
  return direct;
}

// A connection that fails is let go of here, and closes without waiting on its peer.
std::shared_ptr<bus::Connection> DirectConnections::connect(bus::Connection& bus, const std::string& busName,
                                                            const std::string& address, std::uint32_t owner,
                                                            Deadline deadline) {
  try {
    auto direct = std::make_shared<bus::Connection>(bus::Connection::openDirect(address, longestMessage));
    direct->limitCalls(bus.callLimit());
    if (!answers(*direct, busName, deadline)) return nullptr;
    const auto peer = direct->peerProcess();
    if (!peer || static_cast<std::uint32_t>(*peer) != owner) return nullptr;
    return direct;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void DirectConnections::forgetOldestNames() {
  while (names_.size() >= maximumNames && !learnOrder_.empty()) {
    names_.erase(learnOrder_.front());
    learnOrder_.pop_front();
  }
}

void DirectConnections::makeRoom() {
  std::erase_if(openOrder_, [&](const std::string& name) {
    const auto found = names_.find(name);
    return found == names_.end() || !found->second || !found->second->isOpen();
  });
  while (openOrder_.size() >= maximumOpen) {
    auto& oldest = names_.at(openOrder_.front());
    oldest->close();
    oldest.reset();
    openOrder_.pop_front();
  }
}

void DirectConnections::limitCalls(const std::optional<CallLimit>& limit) {
  for (auto& [name, direct] : names_) {
    if (direct) direct->limitCalls(limit);
  }
}

void DirectConnections::clear() {
  for (auto& [name, direct] : names_) {
    if (direct) direct->close();
  }
  names_.clear();
  learnOrder_.clear();
  openOrder_.clear();
}

}  // namespace tessaryn::desktop::atspi
