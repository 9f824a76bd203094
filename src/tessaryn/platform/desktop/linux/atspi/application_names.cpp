#include "tessaryn/platform/desktop/linux/atspi/application_names.hpp"

#include <algorithm>

#include "tessaryn/platform/desktop/linux/atspi/node_memory.hpp"
#include "tessaryn/platform/desktop/linux/bus/call_batch.hpp"

namespace tessaryn::desktop::atspi {

namespace {

// The unique name of the connection that owns `name` now; nothing when none does.
std::optional<std::string> ownerOf(bus::Connection& bus, const std::string& name, Deadline deadline) {
  bus::CallBatch ask(bus);
  const auto call = ask.call(bus::daemonName, bus::daemonPath, bus::daemonName, "GetNameOwner", "s", name.c_str());
  ask.wait(deadline);
  return ask.reply(call).readString();
}

}  // namespace

ApplicationNames::ApplicationNames() : asked_(maximumRememberedNodes) {}

bool ApplicationNames::isNameOf(bus::Connection& bus, const std::string& application, const std::string& name,
                                Deadline deadline) {
  if (name == application) return true;
  if (bus::isUniqueName(name) || !bus::isUniqueName(application)) return false;
  auto& names = asked_.entry(application);
  const auto known = std::ranges::find(names, name, &std::pair<std::string, bool>::first);
  if (known != names.end()) return known->second;
  if (names.size() >= maximumNamesAsked) return false;
  const bool owned = ownerOf(bus, name, deadline) == application;
  names.emplace_back(name, owned);
  return owned;
}

}  // namespace tessaryn::desktop::atspi
