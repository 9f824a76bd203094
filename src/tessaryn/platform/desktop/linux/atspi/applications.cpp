#include "tessaryn/platform/desktop/linux/atspi/applications.hpp"

#include <vector>

#include "tessaryn/platform/desktop/linux/atspi/calls.hpp"

namespace tessaryn::desktop::atspi {

namespace {

// The applications that the registry lists; nothing when the list is not answered.
std::optional<std::vector<bus::ObjectReference>> askApplications(bus::Connection& bus, Deadline limit) {
  bus::CallBatch list(bus);
  const auto call = callChildren(list, Element{registryName, rootPath});
  list.wait(limit);
  return list.reply(call).readReferences(longestChildList);
}

}  // namespace

// The process of a connection is what the bus daemon says of it, never what the application says of
// itself.
std::optional<Element> Applications::withPid(int pid) {
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  const Deadline limit = connections_.deadline();
  const auto applications = askApplications(*bus, limit);
  if (!applications) return std::nullopt;

  bus::CallBatch owners(*bus);
  std::vector<std::size_t> calls;
  calls.reserve(applications->size());
  for (const auto& application : *applications) {
    calls.push_back(owners.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                "GetConnectionUnixProcessID", "s", application.busName.c_str()));
  }
  owners.wait(limit);
  for (std::size_t index = 0; index < applications->size(); ++index) {
    const auto owner = owners.reply(calls[index]).readUint32();
    if (owner && static_cast<int>(*owner) == pid) return elementOf((*applications)[index]);
  }
  return std::nullopt;
}

}  // namespace tessaryn::desktop::atspi
