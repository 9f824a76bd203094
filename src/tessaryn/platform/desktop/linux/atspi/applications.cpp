#include "tessaryn/platform/desktop/linux/atspi/applications.hpp"

#include <utility>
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
// itself. The registry lists each application by the name it gave when it joined, which need not be
// its unique one: the element answered carries the unique name that the bus gives its owner, which
// every reference of the application's own is told by (see `referenceIn`).
std::optional<Element> Applications::withPid(int pid) {
  auto* bus = connections_.accessibilityBus();
  if (bus == nullptr) return std::nullopt;
  const Deadline limit = connections_.deadline();
  const auto applications = askApplications(*bus, limit);
  if (!applications) return std::nullopt;

  bus::CallBatch owners(*bus);
  // For each application, the questions of its process and, for a name that is not unique, its owner.
  std::vector<std::pair<std::size_t, std::size_t>> calls;
  calls.reserve(applications->size());
  for (const auto& application : *applications) {
    const char* name = application.busName.c_str();
    calls.emplace_back(
        owners.call(bus::daemonName, bus::daemonPath, bus::daemonName, "GetConnectionUnixProcessID", "s", name),
        bus::isUniqueName(application.busName)
            ? bus::CallBatch::noCall
            : owners.call(bus::daemonName, bus::daemonPath, bus::daemonName, "GetNameOwner", "s", name));
  }
  owners.wait(limit);
  for (std::size_t index = 0; index < applications->size(); ++index) {
    const auto& [process, ownerName] = calls[index];
    const auto owner = owners.reply(process).readUint32();
    if (!owner || static_cast<int>(*owner) != pid) continue;
    const auto& listed = (*applications)[index];
    auto name =
        ownerName == bus::CallBatch::noCall ? std::optional(listed.busName) : owners.reply(ownerName).readString();
    if (!name || !bus::isUniqueName(*name) || listed.path == nullPath) continue;
    return Element{std::move(*name), listed.path};
  }
  return std::nullopt;
}

}  // namespace tessaryn::desktop::atspi
